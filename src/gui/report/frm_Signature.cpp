/*
 * Lets the user draw or clear a signature on a full-screen page. showEvent copies the page's
 * bitmap, and holdsInput compares the current bitmap with that copy, so any stroke or clear after
 * opening counts as input. pressOk clicks the OK button, which ends the dialog with mrOK.
 * EditSignature clears the page, loads the given text and flag, runs the form modally and, on OK,
 * reads back the base64 text and the signature flag.
 */
#include "gui/report/frm_Signature.h"

#include "gui/platform/ConnectHandler.h"
#include "gui/platform/PopUpDialog.h"
#include "gui/platform/StringConversion.h"
#include "gui/report/Image64.h"
#include "ui_frm_Signature.h"

using qtplatform::toQString;

TfrmSignature::TfrmSignature(QWidget* parent)
    : FullScreenDialog(parent), ui(std::make_unique<Ui::TfrmSignature>())
{
    ui->setupUi(this);
    setUpForm();
    connect(ui->btnOk, &QPushButton::clicked, this, [this] { done(platform::mrOK); });
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmSignature::reject);
    qtplatform::connectHandler(ui->btnClearSign, &QPushButton::clicked, this,
                               &TfrmSignature::btnClearSignClick);
    qtplatform::connectHandler(ui->signature, &TkzImage64::resized, this, &TfrmSignature::signatureResized);
}

TfrmSignature::~TfrmSignature() = default;

QLabel* TfrmSignature::lblToolbar() const
{
    return ui->lblToolbar;
}

TkzImage64* TfrmSignature::signature() const
{
    return ui->signature;
}

void TfrmSignature::SetSign(const std::string& text)
{
    ui->signature->SetStringBase64(text);
}

void TfrmSignature::showEvent(QShowEvent* event)
{
    FullScreenDialog::showEvent(event);
    // EditSignature loads the text before the form is shown, so the loaded signature itself is not
    // counted as input.
    m_shownPage = ui->signature->Bitmap();
}

bool TfrmSignature::holdsInput() const
{
    return ui->signature->Bitmap() != m_shownPage;
}

void TfrmSignature::pressOk()
{
    ui->btnOk->click();
}

void TfrmSignature::btnClearSignClick()
{
    ui->signature->Clear();
}

// For example, a 300-pixel-wide bitmap on a widget grown to 400 wide is rescaled, while a widget
// shrunk to 250 leaves it as it is.
void TfrmSignature::signatureResized()
{
    // Only a wider page rescales the picture; a change of height alone leaves it.
    if (ui->signature->width() > ui->signature->Bitmap().width())
        ui->signature->ResizeBitmap();
}

std::optional<TSignatureResult> EditSignature(const std::string& title, const std::string& text,
                                              bool signatureSet)
{
    TfrmSignature form(qtplatform::PopUpDialog::mainWindow());
    form.lblToolbar()->setText(toQString(title));
    // The page is cleared before the text is loaded, so an empty text yields a blank page rather
    // than whatever the widget held.
    form.signature()->Clear();
    form.SetSign(text);
    form.signature()->SetSignatureSet(signatureSet);

    std::optional<TSignatureResult> result;
    // Text and flag are read inside the callback, while the form on this stack frame still exists,
    // so they reflect the page at the moment of OK.
    platform::modalRunner().run(form, [&](int modalResult) {
        if (modalResult == platform::mrOK)
            result = TSignatureResult{form.signature()->GetStringBase64(), form.signature()->SignatureSet()};
    });
    return result;
}
