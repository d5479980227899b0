#pragma once
// The signature form and its driver EditSignature: a full-screen page on which a phone user signs, with
// "Ok", "Verwijderen" (clears the page) and "Cancel" as thirds of the bottom row. The page is scaled up
// when the form grows wider than the picture. It holds input once the page differs from the one it showed
// when it opened: a request to end the program then confirms it as OK does.
#include "gui/platform/FullScreenDialog.h"
#include "gui/platform/InputHoldingDialog.h"

#include <QImage>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TfrmSignature;
}
class QLabel;
class TkzImage64;

class TfrmSignature : public qtplatform::FullScreenDialog, public qtplatform::InputHoldingDialog {
    Q_OBJECT
public:
    explicit TfrmSignature(QWidget* parent = nullptr);
    ~TfrmSignature() override;

    QLabel* lblToolbar() const;
    TkzImage64* signature() const;
    // Loads a signature text into the page (see TkzImage64::SetStringBase64).
    void SetSign(const std::string& text);

    bool holdsInput() const override;
    void pressOk() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btnClearSignClick();
    void signatureResized();

    std::unique_ptr<Ui::TfrmSignature> ui;
    QImage m_shownPage; // the page when the form opened
};

struct TSignatureResult {
    std::string Text;          // the page as one line of base64 PNG
    bool SignatureSet = false; // something is drawn on it
};

// Shows the signature form with the given (translated) title over a white page on which the stored
// signature text is loaded (empty text: unsigned); signatureSet is the caller's own flag for it. After
// OK returns the page's text and whether it is signed; after Cancel nothing. A page cleared with
// "Verwijderen" and confirmed comes back white with SignatureSet false, which the caller stores as empty
// text.
std::optional<TSignatureResult> EditSignature(const std::string& title, const std::string& text,
                                              bool signatureSet);
