/*
 * Converts signature pictures between their stored Base64 text and raw bytes, and maps pointer
 * positions on a control to pixels of its bitmap.
 */
#include "core/reports/SignatureRules.h"

#include "core/platform/Base64.h"
#include "core/platform/Errors.h"

std::optional<std::string> SignaturePictureBytes(const std::string& text)
{
    std::string bytes;
    try {
        bytes = platform::base64Decode(text);
    } catch (const platform::ConversionError&) {
        return std::nullopt;
    }
    // Text that decodes to kSignatureMinimumBytes bytes or fewer counts as no signature, as does
    // text that cannot be decoded.
    if (bytes.size() <= kSignatureMinimumBytes)
        return std::nullopt;
    return bytes;
}

std::string SignatureText(const std::string& pictureBytes)
{
    return platform::base64Encode(pictureBytes);
}

TBitmapPoint PointerToBitmap(double x, double y, double controlWidth, double controlHeight, int bitmapWidth,
                             int bitmapHeight)
{
    // Example: with a 200 by 100 control and a 400 by 300 bitmap, point (50, 10) scales by 2 and 3
    // to (100, 30). A control of zero size uses scale 1, and fractions are cut toward zero.
    const double sx = controlWidth > 0 ? bitmapWidth / controlWidth : 1.0;
    const double sy = controlHeight > 0 ? bitmapHeight / controlHeight : 1.0;
    return {static_cast<int>(x * sx), static_cast<int>(y * sy)};
}
