#pragma once
// The document-type picker and its driver PickDocumentType: a pop-up listing document types, 48 pixels per
// item. The panel is 48 per item plus 132 high, at most the client height less 24, when it is shown and
// whenever the dialog is resized. Escape presses OK; OK needs a chosen type.
#include "core/screens/PickItems.h"
#include "gui/platform/PopUpDialog.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class TfrmSelectDocumentType;
}
class QListWidget;

class TfrmSelectDocumentType : public qtplatform::PopUpDialog {
    Q_OBJECT
public:
    explicit TfrmSelectDocumentType(QWidget* parent = nullptr);
    ~TfrmSelectDocumentType() override;

    QListWidget* lstDocumentTypes() const;
    // Appends one item per document type (tag adk_id, text adk_description) and sizes the panel.
    void AddDocumentTypes(const std::vector<TPickItem>& types);
    // The chosen type's id; nothing while none is selected.
    std::optional<std::int64_t> SelectedDocumentType() const;

protected:
    int panelHeight() const override;
    void backKeyReleased() override;

private:
    void mbOkClick();

    std::unique_ptr<Ui::TfrmSelectDocumentType> ui;
};

// Shows the picker with the given document types (see DocumentTypeItems), the item at selectIndex chosen
// beforehand when given, and returns the chosen type's id after OK, nothing after Cancel.
std::optional<std::int64_t> PickDocumentType(const std::vector<TPickItem>& types,
                                             std::optional<std::size_t> selectIndex);
