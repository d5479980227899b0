#pragma once
// TkzImage64: the image on which a signature is drawn with the pointer, and which hands its picture over
// as one line of base64 PNG text (empty text means unsigned).
//
// The control keeps one bitmap and shows it stretched over its whole area. A press starts a stroke; each
// move while pressed draws a 1-pixel opaque blue (ARGB FF0000FF) line on the bitmap from the last position;
// a release, or leaving the control, ends the stroke. Pointer positions are mapped to bitmap pixels by the
// ratio of bitmap size to control size, so a stroke lands under the pointer also when the bitmap has
// another size than the control (cleared before the control was laid out, a loaded picture of another
// size, a control resized since).
#include <QImage>
#include <QWidget>
#include <string>

class TkzImage64 : public QWidget {
    Q_OBJECT
public:
    explicit TkzImage64(QWidget* parent = nullptr);

    // Strokes are recorded while true; true after creation.
    bool AllowDraw() const { return fAllowDraw; }
    void SetAllowDraw(bool value) { fAllowDraw = value; }
    // Something was drawn since the last Clear. Loading a text leaves it alone.
    bool SignatureSet() const { return fSignatureSet; }
    void SetSignatureSet(bool value) { fSignatureSet = value; }

    // Makes the control's bitmap once (and clears it); later calls do nothing.
    void SetBitmap();
    // A white bitmap of the control's size; SignatureSet false.
    void Clear();
    // Scales the picture to the control's size.
    void ResizeBitmap();
    // The picture as one line of base64 PNG.
    std::string GetStringBase64();
    // Loads the picture of a signature text when it decodes to more than 200 bytes of a picture; with
    // empty, short or broken text the picture stays as it was.
    void SetStringBase64(const std::string& text);

    const QImage& Bitmap() const { return m_bitmap; }

signals:
    // The control changed its size.
    void resized();
    // A press and release inside the control (a tap).
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The bitmap pixel under a pointer position of the control.
    QPoint toBitmap(const QPointF& position) const;

    QImage m_bitmap;
    int px = 0;
    int py = 0;
    bool draw = false;
    bool fAllowDraw = true;
    bool fSignatureSet = false;
    bool fBitmapCreated = false;
};
