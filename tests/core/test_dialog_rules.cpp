// The rules of the report's dialogs that need no widgets: panel heights, the messages that
// refuse OK, the signature text and the mapping of pointer positions onto the signature bitmap.
#include "core/language/dm_Language.h"
#include "core/platform/Base64.h"
#include "core/screens/DialogRules.h"
#include "core/screens/SignatureRules.h"
#include "support/FakeServices.h"
#include "support/GlobalScope.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

using testing_support::FakeServices;
using testing_support::LanguageScope;

TEST(DialogRules, PanelHeightsFollowTheItemsAndTheClientHeight)
{
    struct Case {
        int items, clientHeight, expected;
    };
    // The cases follow min(132 + 48 × items, clientHeight − 24). Three items give 276; 20 items
    // would give 1092, so 776 = 800 − 24 wins. A client of 299 caps three items at 275.
    for (const Case& c : {Case{20, 800, 776}, Case{3, 800, 276}, Case{0, 800, 132}, Case{3, 300, 276},
                          Case{3, 299, 275}, Case{1, 100, 76}}) {
        SCOPED_TRACE(::testing::Message() << c.items << " items, client " << c.clientHeight);
        EXPECT_EQ(ListPanelHeight(c.items, c.clientHeight), c.expected);
    }
    struct Appointment {
        int clientHeight, expected;
    };
    // The cases follow min(402, clientHeight − 24), so a client of 24 leaves 0.
    for (const Appointment& c : {Appointment{900, 402}, Appointment{426, 402}, Appointment{425, 401},
                                 Appointment{300, 276}, Appointment{24, 0}}) {
        SCOPED_TRACE(::testing::Message() << "client " << c.clientHeight);
        EXPECT_EQ(AppointmentPanelHeight(c.clientHeight), c.expected);
    }
}

TEST(DialogRules, OkIsRefusedWithTheDialogsMessageOnlyWithoutAChoice)
{
    FakeServices services;
    // A language list that translates every message, to see which ones pass through it.
    const TranslationTable table{{},
                                 {{"fr",
                                   {"Selecteer een relatie!=Relation?", "Selecteer een document type!=Type?",
                                    "Selecteer een groepsoort=Groupe?", "Kies een datum!=Date?",
                                    "Selecteer een waarde om op te sorteren!=Tri?"}}}};
    struct Case {
        TPickDialog dialog;
        const char* dutch;
        const char* french;
    };
    const Case cases[] = {
        {TPickDialog::Relation, "Selecteer een relatie!", "Relation?"},
        {TPickDialog::DocumentType, "Selecteer een document type!", "Type?"},
        {TPickDialog::GroupKind, "Selecteer een groepsoort", "Groupe?"},
        {TPickDialog::Appointment, "Kies een datum!", "Date?"},
        // shown as it stands in every language
        {TPickDialog::Sort, "Selecteer een waarde om op te sorteren!",
         "Selecteer een waarde om op te sorteren!"},
    };
    for (const bool french : {false, true}) {
        // Without a language object the scope is given null, and the messages stay Dutch.
        std::unique_ptr<TdmLanguage> language;
        if (french)
            language = std::make_unique<TdmLanguage>("fr", table);
        const LanguageScope active(language.get());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.dutch) + (french ? " in French" : " in Dutch"));
            // With a choice made, OK is never refused.
            EXPECT_EQ(OkRefusal(c.dialog, true), std::nullopt);
            EXPECT_EQ(OkRefusal(c.dialog, false), std::optional<std::string>(french ? c.french : c.dutch));
        }
    }
}

TEST(SignatureRules, OnlyValidTextOfMoreThan200BytesIsLoaded)
{
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::size_t> loadedBytes;
    };
    // The limit counts decoded bytes: base64 of 200 bytes is refused and of 201 is loaded. Text
    // that fails to decode, even only at its end, loads nothing.
    const Case cases[] = {
        {"empty text (unsigned)", "", std::nullopt},
        {"one byte", platform::base64Encode("x"), std::nullopt},
        {"200 bytes", platform::base64Encode(std::string(200, 'x')), std::nullopt},
        {"201 bytes", platform::base64Encode(std::string(201, 'x')), 201},
        {"a large picture", platform::base64Encode(std::string(5000, 'p')), 5000},
        {"text that is no base64", std::string(400, '*'), std::nullopt},
        {"base64 with a broken end", platform::base64Encode(std::string(300, 'x')) + "*", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = SignaturePictureBytes(c.text);
        ASSERT_EQ(bytes.has_value(), c.loadedBytes.has_value());
        if (bytes) {
            EXPECT_EQ(bytes->size(), *c.loadedBytes);
        }
    }
}

TEST(SignatureRules, TheTextIsOneLineOfStandardBase64)
{
    std::string bytes;
    // 7 is odd, so i × 7 % 256 reaches every byte value within the 3,000 bytes.
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    const std::string text = SignatureText(bytes);
    EXPECT_GT(text.size(), 76u);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
    // The text must decode back to exactly the bytes given.
    EXPECT_EQ(platform::base64Decode(text), bytes);
}

TEST(SignatureRules, APictureShownWithItsAspectRatioFillsOneSideAndIsCentred)
{
    struct Case {
        const char* what;
        double controlWidth, controlHeight;
        int bitmapWidth, bitmapHeight;
        TPictureRect expected;
    };
    // The smaller scale of the two sides is used. 360×560 in 600×300 scales by 300/560, giving a
    // width of 192.857 and x = (600 − 192.857) / 2 = 203.571. 400×100 in 200×400 scales by 0.5,
    // giving 200×50 at y = 175.
    const Case cases[] = {
        {"tall picture in a wide control",
         600,
         300,
         360,
         560,
         {203.57142857142858, 0, 192.85714285714286, 300}},
        {"wide picture in a tall control", 200, 400, 400, 100, {0, 175, 200, 50}},
        {"same shape", 380, 346, 760, 692, {0, 0, 380, 346}},
        {"a control without area", 0, 0, 380, 346, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TPictureRect r = FittedPicture(c.controlWidth, c.controlHeight, c.bitmapWidth, c.bitmapHeight);
        EXPECT_DOUBLE_EQ(r.X, c.expected.X);
        EXPECT_DOUBLE_EQ(r.Y, c.expected.Y);
        EXPECT_DOUBLE_EQ(r.Width, c.expected.Width);
        EXPECT_DOUBLE_EQ(r.Height, c.expected.Height);
    }
    // Through that place the pointer reaches the pixel under it; beside the picture, none of its pixels.
    const TPictureRect shown = FittedPicture(600, 300, 360, 560);
    // The control's centre lands on the bitmap's centre (180, 280).
    EXPECT_EQ(PointerToBitmap(300, 150, shown, 360, 560), (TBitmapPoint{180, 280}));
    EXPECT_EQ(PointerToBitmap(shown.X, 0, shown, 360, 560), (TBitmapPoint{0, 0}));
    // Positions beside the picture map outside 0 to width, so the caller must check the range
    // before drawing.
    EXPECT_LT(PointerToBitmap(100, 150, shown, 360, 560).X, 0);
    EXPECT_GE(PointerToBitmap(500, 150, shown, 360, 560).X, 360);
}

TEST(SignatureRules, PointerPositionsAreScaledOntoTheBitmap)
{
    struct Case {
        const char* what;
        double x, y, controlWidth, controlHeight;
        int bitmapWidth, bitmapHeight;
        TBitmapPoint expected;
    };
    // This form scales each axis on its own, with no aspect ratio, and truncates: 759.9 × 380 /
    // 760 = 379.95 gives 379. A control without area passes the position through unchanged.
    const Case cases[] = {
        {"same size", 10.7, 20.2, 380, 346, 380, 346, {10, 20}},
        {"control twice as large", 200, 100, 760, 692, 380, 346, {100, 50}},
        {"control half as large", 50, 60, 190, 173, 380, 346, {100, 120}},
        {"only wider", 300, 40, 600, 346, 300, 346, {150, 40}},
        {"far corner", 759.9, 691.9, 760, 692, 380, 346, {379, 345}},
        {"a control without area", 5, 6, 0, 0, 380, 346, {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PointerToBitmap(c.x, c.y, c.controlWidth, c.controlHeight, c.bitmapWidth, c.bitmapHeight),
                  c.expected);
    }
}
