#pragma once
// The signature text and the drawing rules of the signature image, without widgets. A signature is kept
// as one line of standard base64 of a PNG picture; empty text means unsigned.
#include <optional>
#include <string>

// Decoded data of this many bytes or fewer is never loaded as a picture.
constexpr std::size_t kSignatureMinimumBytes = 200;

// The picture bytes that a signature text gives to load: the decoded bytes when the text is valid base64
// of more than 200 bytes; nothing for empty or short text and for text that is no base64, so that the
// picture shown stays as it was.
std::optional<std::string> SignaturePictureBytes(const std::string& text);
// The signature text of picture bytes: base64 on one line, without line breaks.
std::string SignatureText(const std::string& pictureBytes);

struct TBitmapPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TBitmapPoint&) const = default;
};

// Where a control shows its picture, in the control's coordinates.
struct TPictureRect {
    double X = 0;
    double Y = 0;
    double Width = 0;
    double Height = 0;
    bool operator==(const TPictureRect&) const = default;
};

// The place of a picture shown whole with its own aspect ratio: as large as the control allows, centred.
TPictureRect FittedPicture(double controlWidth, double controlHeight, int bitmapWidth, int bitmapHeight);

// The bitmap pixel under a pointer position of the control: the position scaled by the ratio of bitmap
// size to control size (the picture is stretched over the control), fractional parts cut off. A control
// without area leaves the position unscaled.
TBitmapPoint PointerToBitmap(double x, double y, double controlWidth, double controlHeight, int bitmapWidth,
                             int bitmapHeight);
// The same for a picture shown in the place given; positions beside the picture give pixels outside it.
TBitmapPoint PointerToBitmap(double x, double y, const TPictureRect& shown, int bitmapWidth,
                             int bitmapHeight);
