#pragma once
// The new-group dialog and its driver PickNewGroup: a full-screen form with a name field (cut to 255
// characters while typing or pasting; the name may stay empty) and the list of group kinds with a search
// box. OK needs a chosen kind. It holds input once a kind is chosen or a name typed: a request to end the
// program then runs its OK.
#include "core/screens/PickItems.h"
#include "gui/platform/FullScreenDialog.h"
#include "gui/platform/InputHoldingDialog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ui {
class TfrmCreateGroup;
}

class TfrmCreateGroup : public qtplatform::FullScreenDialog, public qtplatform::InputHoldingDialog {
    Q_OBJECT
public:
    explicit TfrmCreateGroup(QWidget* parent = nullptr);
    ~TfrmCreateGroup() override;

    // Appends one item per group kind (tag dgk_id, text dgk_name).
    void AddGroupKinds(const std::vector<TPickItem>& kinds);
    // The chosen kind's id; nothing while none is selected.
    std::optional<std::int64_t> SelectedGroupKind() const;
    std::string GroupName() const;
    // Run by OK once a kind is chosen, before the dialog closes; when it raises, its message is shown and
    // the dialog stays open with the kind and the typed name.
    void SetStore(std::function<void()> store) { fStore = std::move(store); }

    bool holdsInput() const override;
    void pressOk() override;

private:
    void btnOkClick();

    std::unique_ptr<Ui::TfrmCreateGroup> ui;
    std::function<void()> fStore;
};

struct TNewGroup {
    std::int64_t GroupKind = 0;
    std::string Name; // may be empty
};

// Shows the dialog with the given group kinds (see GroupKindItems) and returns the chosen kind and the
// typed name after OK, nothing after Cancel. OK hands them to store before the dialog closes: when store
// raises, its message is shown and the dialog stays open with what was chosen and typed.
std::optional<TNewGroup> PickNewGroup(const std::vector<TPickItem>& groupKinds,
                                      const std::function<void(const TNewGroup&)>& store = {});
