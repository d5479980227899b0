#pragma once
// TkzImage64: the image on which a signature is drawn with the pointer, and which hands its picture over
// as one line of base64 PNG text (empty text means unsigned).
//
// The control keeps one bitmap and shows it stretched over its whole area, or, with KeepAspectRatio, whole
// and undistorted in the middle of it. A press starts a stroke; each move while pressed draws a 1-pixel
// opaque blue (ARGB FF0000FF) line on the bitmap from the last position; a release, or leaving the control,
// ends the stroke. Pointer positions are mapped to bitmap pixels through the place where the picture is
// shown, so a stroke lands under the pointer also when the bitmap has another size than the control (a
// loaded picture of another size, a control resized since). With KeepAspectRatio a blank page (nothing
// drawn or loaded since it was made) takes the control's size whenever the control is resized, so that
// it fills the control and what is drawn on it keeps the control's measures. A control marked as not
// stored (qtplatform::markNotStored) shows a red frame over its picture.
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
    // The picture is shown with its own aspect ratio instead of stretched, and a blank page follows the
    // control's size; false after creation.
    bool KeepAspectRatio() const { return fKeepAspectRatio; }
    void SetKeepAspectRatio(bool value);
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
    // A stroke that drew on the picture ended: the pointer was released or left the control.
    void strokeEnded();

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
    // Where the picture is shown in the control.
    QRectF pictureRect() const;
    // A white page of the control's size.
    void makePage();
    // Ends the stroke in progress; says so when it drew.
    void endStroke();

    QImage m_bitmap;
    int px = 0;
    int py = 0;
    bool draw = false;
    bool m_strokeDrew = false;
    bool fAllowDraw = true;
    bool fSignatureSet = false;
    bool fBitmapCreated = false;
    bool fKeepAspectRatio = false;
    bool m_blank = true;
};
