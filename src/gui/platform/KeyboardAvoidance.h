#pragma once
// Keeps the focused field of a form above the on-screen keyboard: when the keyboard comes up over the
// focused field, the form's content is scrolled up inside a vertical scroll box until the field's lower
// edge sits at the keyboard's upper edge, and scrolled back when the keyboard goes. It listens to the
// keyboard service of platform::device(); on a desktop without on-screen keyboard it stays dormant.
#include "core/platform/Services.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QScrollArea;
class QWidget;

namespace qtplatform {

class KeyboardAvoidance : public QObject {
    Q_OBJECT
public:
    // form: the window whose client coordinates the keyboard is measured in. With
    // updateOnFocusChange, a focus change inside the form re-checks the offset.
    KeyboardAvoidance(QWidget* form, QScrollArea* scrollBox, QWidget* content, bool updateOnFocusChange);
    ~KeyboardAvoidance() override;

    // The scroll box and content to move (forms with tabs switch them with the active tab); null for none.
    void setScrollBox(QScrollArea* scrollBox, QWidget* content);
    // Work of the form's own when the keyboard shows: it runs once FKBBounds holds the new bounds and before
    // the offset is checked (a form that resizes a field for the keyboard does it here).
    void setOnKeyboardShown(std::function<void()> hook) { m_onShown = std::move(hook); }

    // The keyboard service's events; bounds in screen coordinates.
    void FormVirtualKeyboardShown(const platform::Rect& bounds);
    void FormVirtualKeyboardHidden();
    void UpdateKBBounds();
    void RestorePosition();

    // The area the keyboard covers in form client coordinates; all 0 while no keyboard is shown.
    const platform::Rect& FKBBounds() const { return m_kbBounds; }
    // True while the content is scrolled for the keyboard.
    bool FNeedOffset() const { return m_needOffset; }

private:
    void focusChanged(QWidget* old, QWidget* now);
    static void dispatch(bool shown, const platform::Rect& bounds);

    QWidget* m_form;
    QPointer<QScrollArea> m_scrollBox;
    QPointer<QWidget> m_content;
    platform::Rect m_kbBounds;
    bool m_needOffset = false;
    std::function<void()> m_onShown;
};

} // namespace qtplatform
