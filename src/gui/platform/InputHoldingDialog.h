#pragma once
// A modal dialog whose OK stores what the user typed or chose (or hands it to a caller that stores it). A
// request to end the program while such a dialog is open treats it as a screen is treated
// (TerminationSignals): when it holds input, its OK runs, so that what it holds is stored and it closes,
// or it says why not and stays open, and with it the program. A dialog that holds nothing, and every
// other dialog, is closed as cancelled.
namespace qtplatform {

class InputHoldingDialog {
public:
    virtual ~InputHoldingDialog() = default;
    // True while the dialog holds input that the user gave since it was shown.
    virtual bool holdsInput() const = 0;
    // Does what a tap on its OK button does.
    virtual void pressOk() = 0;
};

} // namespace qtplatform
