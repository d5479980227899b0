// The signature image and the signature form: the picture as one line of base64 PNG, the 200-byte rule,
// strokes drawn with synthetic mouse events landing under the pointer whatever the bitmap's size, and the
// form's clear, OK, Cancel and rescaling.
#include "core/platform/Base64.h"
#include "gui/report/Image64.h"
#include "gui/report/frm_Signature.h"
#include "support/FakeServices.h"
#include "support/gui_Widgets.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace testing_support;

namespace {

const QRgb kWhite = 0xFFFFFFFF;
const QRgb kBlue = 0xFF0000FF;

// Decodes a signature text back to a picture; converting to ARGB32 lets pixel() values be compared
// directly with kWhite and kBlue whatever format the PNG was stored in, and a text that fails to
// decode or load gives a null image.
QImage pictureOf(const std::string& text)
{
    const std::string bytes = platform::base64Decode(text);
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Writes the image as PNG into an in-memory QByteArray through a QBuffer and returns the raw PNG
// bytes, not base64.
std::string pngBytes(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toStdString();
}

// A picture filled with one colour, as a signature text (padded with trailing bytes to a length when given).
std::string pictureText(QSize size, QRgb colour, std::size_t padTo = 0)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    std::string bytes = pngBytes(image);
    // The NUL padding lets a test reach an exact decoded length, such as 200 or 201 bytes for the
    // size rule; a PNG already at or above padTo is left as it is.
    if (bytes.size() < padTo)
        bytes.append(padTo - bytes.size(), '\0');
    return platform::base64Encode(bytes);
}

// The number of pixels of the image that are not of the colour.
int pixelsNotOf(const QImage& image, QRgb colour)
{
    // Each comparison adds 1 or 0, so the result is the count of differing pixels, and 0 for an
    // empty image.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) != colour;
    return n;
}

bool samePixels(const QImage& a, const QImage& b)
{
    // Sizes are compared first, then pixels in one common format, so a PNG-loaded picture can
    // match an in-memory bitmap held in another format.
    return a.size() == b.size() &&
           a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// Presses at from, moves in steps to to, releases there.
void stroke(QWidget* w, QPoint from, QPoint to, int steps = 8)
{
    // Press and release carry the end points, and each move is interpolated by multiplying before
    // dividing; from (20, 30) to (340, 530) in 40 steps, the first move lands at (28, 42) and the
    // last exactly on to.
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(w, from + (to - from) * i / steps);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

// Blue dominates where a stroke is shown.
bool looksBlue(const QColor& c)
{
    // The margin of 60 over both red and green admits scaled or blended stroke pixels that are not
    // pure kBlue, while white (no margin) and red are rejected.
    return c.blue() - c.red() > 60 && c.blue() - c.green() > 60;
}

// The bounding box of the blue pixels of an image.
QRect blueBox(const QImage& image)
{
    // Uniting 1x1 rects grows the box one pixel at a time; with no blue pixel the box stays an
    // empty QRect.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (looksBlue(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(SignatureImage, KeepingTheAspectRatioShowsAPictureUndistortedAndStrokesStillLandUnderThePointer)
{
    FakeServices services;
    // A tall page with an X from corner to corner, 320 x 500 between its ends.
    TkzImage64 tall;
    // Clear gives the page the control's 360 x 560, the size the bitmap is later expected to keep.
    tall.resize(360, 560);
    tall.Clear();
    tall.show();
    // The two diagonals span 320 x 500, so the shown X must keep a width-to-height ratio near 0.64
    // in every control.
    stroke(&tall, {20, 30}, {340, 530}, 40);
    stroke(&tall, {340, 30}, {20, 530}, 40);
    const std::string text = tall.GetStringBase64();

    struct Case {
        const char* what;
        QSize control;
    };
    // One control is wider than the picture's shape, one narrower, and one has the same 360:560
    // shape at double size.
    for (const Case& c :
         {Case{"wide", {900, 600}}, Case{"narrow", {400, 800}}, Case{"same shape", {720, 1120}}}) {
        SCOPED_TRACE(c.what);
        TkzImage64 image;
        image.SetKeepAspectRatio(true);
        image.resize(c.control);
        image.Clear();
        image.SetStringBase64(text);
        image.show();
        // grab renders the control as displayed, so the box measures the scaled, centred picture
        // rather than the bitmap.
        const QRect x = blueBox(image.grab().toImage());
        ASSERT_FALSE(x.isEmpty());
        EXPECT_NEAR(double(x.width()) / x.height(), 320.0 / 500.0, 0.05);
        EXPECT_NEAR(x.center().x(), c.control.width() / 2.0, 3) << "the picture is centred";

        // A stroke across the middle shows where it was drawn.
        const int y = c.control.height() / 2 + 10;
        // The stroke is given in control coordinates; blue at dx -15, 0 and 15 on screen shows the
        // pointer is mapped through the same scaling and centring that displays the picture.
        stroke(&image, {c.control.width() / 2 - 20, y}, {c.control.width() / 2 + 20, y}, 10);
        const QImage shown = image.grab().toImage();
        for (const int dx : {-15, 0, 15})
            EXPECT_TRUE(looksBlue(shown.pixelColor(c.control.width() / 2 + dx, y))) << "under the pointer";
        EXPECT_EQ(image.Bitmap().size(), QSize(360, 560)) << "the picture keeps its own size";
    }
}

TEST(SignatureImage, KeepingTheAspectRatioABlankPageFollowsTheControlUntilSomethingIsOnIt)
{
    FakeServices services;
    TkzImage64 image;
    image.SetKeepAspectRatio(true);
    // Clearing at 42 x 1 would give a 42 x 1 page; the 500 x 300 bitmap after the resize shows a
    // blank page follows the control.
    image.resize(42, 1); // cleared before it was laid out
    image.Clear();
    image.resize(500, 300);
    image.show();
    EXPECT_EQ(image.Bitmap().size(), QSize(500, 300));
    EXPECT_FALSE(image.SignatureSet());

    stroke(&image, {20, 20}, {480, 280}, 30);
    // The decoded text, not the screen, must hold the diagonal across most of its 460 x 260 span.
    const QRect drawn = blueBox(pictureOf(image.GetStringBase64()));
    EXPECT_GT(drawn.width(), 400);
    EXPECT_GT(drawn.height(), 220);
    image.resize(300, 300);
    EXPECT_EQ(image.Bitmap().size(), QSize(500, 300)) << "a drawn page keeps its size";
}

TEST(SignatureImage, AWhitePageMakesAOneLineTextThatLoadsBackPixelByPixel)
{
    FakeServices services;
    TkzImage64 image;
    image.resize(380, 346);
    image.Clear();
    EXPECT_FALSE(image.SignatureSet());
    const std::string text = image.GetStringBase64();
    // No CR or LF anywhere, so the base64 text is a single line.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);

    const QImage page = pictureOf(text);
    ASSERT_EQ(page.size(), QSize(380, 346));
    // A cleared page is white in every one of its 380 x 346 pixels.
    EXPECT_EQ(pixelsNotOf(page, kWhite), 0);

    TkzImage64 other; // another size: the loaded picture brings its own
    other.resize(100, 50);
    other.SetStringBase64(text);
    EXPECT_TRUE(samePixels(other.Bitmap(), page));
    // Encoding the loaded bitmap gives back exactly the same text, so equal pixels encode to equal
    // text.
    EXPECT_EQ(other.GetStringBase64(), text);

    // A drawn picture keeps every pixel through the text as well.
    image.show();
    stroke(&image, {20, 30}, {300, 200});
    ASSERT_TRUE(image.SignatureSet());
    other.SetStringBase64(image.GetStringBase64());
    EXPECT_TRUE(samePixels(other.Bitmap(), image.Bitmap()));
    EXPECT_FALSE(other.SignatureSet()); // loading leaves the flag to the caller
}

TEST(SignatureImage, OnlyTextOfMoreThan200BytesOfAPictureReplacesThePage)
{
    FakeServices services;
    struct Case {
        const char* what;
        std::string text;
        bool loaded;
    };
    // The same 4 x 4 red PNG padded to 200 and to 201 decoded bytes; the ASSERTs hold only if the
    // bare PNG is shorter than 200 bytes, as the padding needs.
    const std::string red200 = pictureText({4, 4}, 0xFFFF0000, 200);
    const std::string red201 = pictureText({4, 4}, 0xFFFF0000, 201);
    ASSERT_EQ(platform::base64Decode(red200).size(), 200u);
    ASSERT_EQ(platform::base64Decode(red201).size(), 201u);
    // Text that is not base64, and base64 of more than 200 bytes that is not a picture, must both
    // leave the white page in place rather than an empty bitmap.
    const Case cases[] = {
        {"empty text", "", false},
        {"a picture of 200 bytes", red200, false},
        {"a picture of 201 bytes", red201, true},
        {"text that is no base64", std::string(400, '#'), false},
        {"more than 200 bytes that are no picture", platform::base64Encode(std::string(500, 'x')), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TkzImage64 image;
        image.resize(380, 346);
        image.Clear();
        // The flag is set before loading and every case expects it still set, so SetStringBase64
        // leaves it alone whether or not the page is replaced.
        image.SetSignatureSet(true);
        image.SetStringBase64(c.text);
        EXPECT_EQ(image.Bitmap().size(), c.loaded ? QSize(4, 4) : QSize(380, 346));
        EXPECT_EQ(image.Bitmap().pixel(0, 0), c.loaded ? 0xFFFF0000 : kWhite);
        EXPECT_TRUE(image.SignatureSet());
    }
}

TEST(SignatureImage, StrokesLandUnderThePointerWhateverTheBitmapsSize)
{
    FakeServices services;
    struct Case {
        const char* what;
        std::function<void(TkzImage64&)> prepare;
        QSize bitmap;
    };
    // Each case leaves a bitmap of another size than the control (smaller, larger, or of another
    // shape), so drawing must map pointer positions into bitmap coordinates for the stroke to show
    // under the pointer.
    const Case cases[] = {
        {"bitmap of the control's size",
         [](TkzImage64& w) {
             w.resize(400, 300);
             w.Clear();
         },
         {400, 300}},
        {"cleared before the control was laid out",
         [](TkzImage64& w) {
             w.resize(100, 30);
             w.Clear();
             w.resize(400, 300);
         },
         {100, 30}},
        {"a loaded picture of another size",
         [](TkzImage64& w) {
             w.resize(400, 300);
             // A white 800 x 200 picture padded to 201 bytes passes the size rule, so its own size
             // replaces the page.
             w.SetStringBase64(pictureText({800, 200}, kWhite, 201));
         },
         {800, 200}},
        {"resized since it was cleared",
         [](TkzImage64& w) {
             w.resize(380, 346);
             w.Clear();
             w.resize(400, 300);
         },
         {380, 346}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TkzImage64 image;
        c.prepare(image);
        image.show();
        ASSERT_EQ(image.Bitmap().size(), c.bitmap);
        stroke(&image, {60, 150}, {340, 150}, 14);
        const QImage shown = image.grab().toImage();
        for (const int x : {80, 200, 320})
            EXPECT_TRUE(looksBlue(shown.pixelColor(x, 150))) << "under the pointer at x " << x;
        // Points 50 above and below the stroke and 30 beyond each end must stay white, so the
        // mapping neither shifts nor stretches the stroke.
        for (const QPoint away : {QPoint(200, 100), QPoint(200, 200), QPoint(30, 150), QPoint(370, 150)})
            EXPECT_EQ(shown.pixel(away), kWhite) << "away from the stroke at " << away.x() << "," << away.y();
        EXPECT_TRUE(image.SignatureSet());
    }
}

TEST(SignatureImage, OnlyMovesWhilePressedInsideTheControlDrawWhenDrawingIsAllowed)
{
    FakeServices services;
    struct Case {
        const char* what;
        std::function<void(TkzImage64&)> act;
        int bluePixels; // -1: at least one segment's worth
    };
    const Case cases[] = {
        {"press, move by (10, 0), release",
         [](TkzImage64& w) {
             // A press at (50, 40) and a move to (60, 40) give one segment between the two points.
             QTest::mousePress(&w, Qt::LeftButton, {}, {50, 40});
             QTest::mouseMove(&w, {60, 40});
             QTest::mouseRelease(&w, Qt::LeftButton, {}, {60, 40});
         },
         -1},
        {"drawing not allowed",
         [](TkzImage64& w) {
             w.SetAllowDraw(false);
             stroke(&w, {50, 40}, {150, 40});
         },
         0},
        {"moving without a press",
         [](TkzImage64& w) {
             QTest::mouseMove(&w, {150, 40});
         },
         0},
        {"moving after the release",
         [](TkzImage64& w) {
             QTest::mousePress(&w, Qt::LeftButton, {}, {50, 40});
             QTest::mouseRelease(&w, Qt::LeftButton, {}, {50, 40});
             QTest::mouseMove(&w, {150, 40});
         },
         0},
        {"coming back after leaving the control with the button held",
         [](TkzImage64& w) {
             QTest::mousePress(&w, Qt::LeftButton, {}, {50, 40});
             QTest::mouseMove(&w, {50, 500}); // outside: the stroke ends there
             QTest::mouseMove(&w, {150, 40});
             // Once the stroke has ended outside, moves back inside with the button still held
             // draw nothing.
             QTest::mouseMove(&w, {160, 60});
             QTest::mouseRelease(&w, Qt::LeftButton, {}, {160, 60});
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TkzImage64 image;
        image.resize(200, 100);
        image.Clear();
        image.show();
        c.act(image);
        const QImage& bitmap = image.Bitmap();
        const int drawn = pixelsNotOf(bitmap, kWhite);
        // For cases that must draw nothing, the page stays fully white and the flag stays unset.
        if (c.bluePixels == 0) {
            EXPECT_EQ(drawn, 0);
            EXPECT_FALSE(image.SignatureSet());
            continue;
        }
        // One opaque blue segment on row 40, from x 50 to 60.
        EXPECT_TRUE(image.SignatureSet());
        EXPECT_GE(drawn, 10);
        for (int x = 50; x <= 60; ++x)
            EXPECT_EQ(bitmap.pixel(x, 40), kBlue) << "x " << x;
        // The bitmap itself, unlike the scaled screen, must hold only pure kBlue pixels on row 40
        // from x 50 to 60, so the pen leaves no blended pixels around the segment.
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x)
                if (bitmap.pixel(x, y) != kWhite) {
                    EXPECT_TRUE(y == 40 && x >= 50 && x <= 60 && bitmap.pixel(x, y) == kBlue)
                        << x << "," << y;
                }
    }
}

struct SignatureForm : ::testing::Test {
    FakeServices services;
    // The stored signature that the form starts with: a red page.
    const std::string stored = pictureText({300, 200}, 0xFFFF0000, 201);

    // Runs EditSignature with a script on the form.
    std::optional<TSignatureResult> edit(const std::function<int(TfrmSignature&)>& script,
                                         const std::string& text, bool signatureSet = true)
    {
        // The lambda captures script by reference, so the queued script must run inside the
        // EditSignature call; the form is sized and shown first so strokes land on a laid-out
        // signature control.
        services.modal.scripts.push_back([&](platform::ModalForm& form) {
            auto& f = dynamic_cast<TfrmSignature&>(form);
            f.resize(400, 700);
            f.show();
            return script(f);
        });
        // The result is empty on Cancel and holds the text and flag on OK.
        return EditSignature("Handtekening klant", text, signatureSet);
    }
};

TEST_F(SignatureForm, ShowsTheTitleAndTheStoredPictureAndHandsBackNothingOnCancel)
{
    QString title;
    QRgb shown = 0;
    bool flag = false;
    const auto result = edit(
        [&](TfrmSignature& f) {
            title = f.lblToolbar()->text();
            shown = f.signature()->Bitmap().pixel(10, 10);
            flag = f.signature()->SignatureSet();
            // A stroke is drawn before Cancel, yet the result is still empty, so Cancel hands back
            // no drawing at all.
            stroke(f.signature(), {40, 40}, {200, 90});
            return click(f, "btnCancel");
        },
        stored);
    EXPECT_EQ(title, "Handtekening klant");
    // The red pixel at (10, 10) shows the stored picture was loaded into the form's control, and
    // the flag was passed through.
    EXPECT_EQ(shown, 0xFFFF0000);
    EXPECT_TRUE(flag);
    EXPECT_FALSE(result);
}

TEST_F(SignatureForm, VerwijderenThenOkHandsBackAWhitePageThatIsNotSigned)
{
    const auto result = edit(
        [&](TfrmSignature& f) {
            // After clearing, OK returns a result whose text decodes to an all-white page and
            // whose flag is false, rather than an empty text.
            click(f, "btnClearSign");
            return click(f, "btnOk");
        },
        stored);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->SignatureSet);
    const QImage page = pictureOf(result->Text);
    EXPECT_FALSE(page.isNull());
    EXPECT_EQ(pixelsNotOf(page, kWhite), 0);
}

TEST_F(SignatureForm, ASignatureDrawnOnAnUnsignedPageComesBackSigned)
{
    QImage drawn;
    const auto result = edit(
        [&](TfrmSignature& f) {
            stroke(f.signature(), {40, 40}, {200, 90});
            // The bitmap is copied before OK so the returned text can be compared with what was
            // drawn, starting from an empty text and an unset flag.
            drawn = f.signature()->Bitmap();
            return click(f, "btnOk");
        },
        "", false);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->SignatureSet);
    EXPECT_TRUE(samePixels(pictureOf(result->Text), drawn));
    EXPECT_GT(pixelsNotOf(drawn, kWhite), 0);
}

TEST_F(SignatureForm, TheButtonsShareTheRowAndTheBackKeyAndTheClosingBoxCancel)
{
    TfrmSignature form;
    form.resize(450, 700);
    form.show();
    const auto* ok = child<QPushButton>(&form, "btnOk");
    const auto* clear = child<QPushButton>(&form, "btnClearSign");
    const auto* cancel = child<QPushButton>(&form, "btnCancel");
    // At a form width of 450 the three 150-wide buttons fill the row exactly, ordered OK, clear,
    // cancel from the left.
    EXPECT_EQ(ok->width(), 150);
    EXPECT_EQ(clear->width(), 150);
    EXPECT_EQ(cancel->width(), 150);
    EXPECT_LT(ok->x(), clear->x());
    EXPECT_LT(clear->x(), cancel->x());

    // Escape leaves the form open; only the release of the Back key cancels it.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    QTest::keyRelease(&form, Qt::Key_Back);
    EXPECT_EQ(form.result(), platform::mrCancel);

    // Closing the window counts as Cancel as well.
    TfrmSignature closed;
    closed.show();
    closed.close();
    EXPECT_EQ(closed.result(), platform::mrCancel);
}

TEST_F(SignatureForm, APageThatGrowsWiderThanItsPictureIsScaledAndOtherChangesLeaveIt)
{
    TfrmSignature form;
    form.resize(400, 700);
    form.show();
    // The 600 x 200 picture is wider than the page in a 400-wide form, so it starts out at its own
    // size.
    form.SetSign(pictureText({600, 200}, 0xFFFF0000, 201));
    TkzImage64* page = form.signature();
    ASSERT_EQ(page->Bitmap().size(), QSize(600, 200));

    form.resize(400, 600); // height alone
    EXPECT_EQ(page->Bitmap().size(), QSize(600, 200));
    form.resize(550, 600); // wider, but not wider than the picture
    EXPECT_EQ(page->Bitmap().size(), QSize(600, 200));
    form.resize(700, 600); // wider than the picture
    EXPECT_EQ(page->Bitmap().size(), page->size());
    // The centre of the rescaled bitmap is still red, so the picture was scaled rather than
    // cleared.
    EXPECT_EQ(page->Bitmap().pixel(page->width() / 2, page->height() / 2), 0xFFFF0000);
    const QSize scaled = page->Bitmap().size();
    form.resize(350, 600); // narrower
    EXPECT_EQ(page->Bitmap().size(), scaled);
    form.resize(700, 500); // back to the picture's width: not wider
    EXPECT_EQ(page->Bitmap().size(), scaled);
}
