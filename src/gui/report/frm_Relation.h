#pragma once
// The relation picker and its driver PickRelation. The form offers the relation kinds that a document
// kind allows; when it allows exactly one, that kind is chosen and its relations are listed at once,
// otherwise the kind list drops open for the user to choose. Relations are listed by number with their
// names; an expired relation (or an employee who has left) is struck through. The search box hides the
// relations whose text does not contain the typed text. OK needs a chosen relation.
#include "core/screens/PickItems.h"
#include "gui/platform/FullScreenDialog.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Ui {
class TfrmRelation;
}
class TdmData;

class TfrmRelation : public qtplatform::FullScreenDialog {
    Q_OBJECT
public:
    explicit TfrmRelation(TdmData& dataModule, QWidget* parent = nullptr);
    ~TfrmRelation() override;

    std::int64_t DocumentKind() const { return fDocumentKind; }
    // Stores the document kind and fills the kind list (CreateRelationKinds). Errors while filling the
    // kinds pass on; errors while listing the relations of a single kind are shown as a message.
    void SetDocumentKind(std::int64_t kind);
    std::int64_t RelationType() const { return fRelationType; }
    // Stores the kind and chooses the last kind item with that id, which lists its relations.
    void SetRelationType(std::int64_t kind);

    // The chosen relation's id; nothing while none is selected.
    std::optional<std::int64_t> SelectedRelation() const;
    // True once the kind list was dropped open for the user to choose.
    bool KindListDropped() const { return m_kindListDropped; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateRelationKinds();
    void CreateRelations();
    void cbRelationTypeChange(int index);
    void btnOkClick();
    void dropKindList();

    std::unique_ptr<Ui::TfrmRelation> ui;
    TdmData& m_data;
    std::int64_t fDocumentKind = 0;
    std::int64_t fRelationType = 0;
    bool m_dropOnShow = false;
    bool m_kindListDropped = false;
};

// Shows the relation picker for a document kind (the program passes *dmData) and returns the chosen
// relation's id after OK, nothing after Cancel. When the kinds cannot be read, the error is shown as a
// message, no picker is shown and nothing is returned.
std::optional<std::int64_t> PickRelation(TdmData& data, std::int64_t documentKind);
