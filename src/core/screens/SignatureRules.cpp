/*
 * Converts signature text to picture bytes and back with base64, and places the signature picture
 * in a control. A text that is not base64, or that decodes to kSignatureMinimumBytes or fewer,
 * yields nothing. FittedPicture gives the centred place that keeps the picture's aspect ratio.
 * PointerToBitmap maps a pointer position through such a place; its size-only overload treats the
 * whole control as that place.
 */
#include "core/screens/SignatureRules.h"

#include "core/platform/Base64.h"
#include "core/platform/Errors.h"

#include <algorithm>
#include <cmath>

std::optional<std::string> SignaturePictureBytes(const std::string& text)
{
    std::string bytes;
    try {
        bytes = platform::base64Decode(text);
    } catch (const platform::ConversionError&) {
        // A decoding failure comes back as no picture rather than as an error.
        return std::nullopt;
    }
    if (bytes.size() <= kSignatureMinimumBytes)
        return std::nullopt;
    return bytes;
}

std::string SignatureText(const std::string& pictureBytes)
{
    return platform::base64Encode(pictureBytes);
}

TPictureRect FittedPicture(double controlWidth, double controlHeight, int bitmapWidth, int bitmapHeight)
{
    if (controlWidth <= 0 || controlHeight <= 0 || bitmapWidth <= 0 || bitmapHeight <= 0)
        return {0, 0, std::max(controlWidth, 0.0), std::max(controlHeight, 0.0)};
    // The smaller ratio fits both sides: a 400 by 200 control and an 800 by 200 bitmap give scale
    // 0.5, a 400 by 100 picture at Y 50.
    const double scale = std::min(controlWidth / bitmapWidth, controlHeight / bitmapHeight);
    const double width = bitmapWidth * scale;
    const double height = bitmapHeight * scale;
    return {(controlWidth - width) / 2, (controlHeight - height) / 2, width, height};
}

TBitmapPoint PointerToBitmap(double x, double y, double controlWidth, double controlHeight, int bitmapWidth,
                             int bitmapHeight)
{
    return PointerToBitmap(x, y, TPictureRect{0, 0, controlWidth, controlHeight}, bitmapWidth, bitmapHeight);
}

TBitmapPoint PointerToBitmap(double x, double y, const TPictureRect& shown, int bitmapWidth, int bitmapHeight)
{
    // A place without width or height keeps factor 1 instead of dividing by zero.
    const double sx = shown.Width > 0 ? bitmapWidth / shown.Width : 1.0;
    const double sy = shown.Height > 0 ? bitmapHeight / shown.Height : 1.0;
    return {static_cast<int>(std::floor((x - shown.X) * sx)),
            static_cast<int>(std::floor((y - shown.Y) * sy))};
}
