#pragma once
// The sort dialog and its driver PickSortOrder: a pop-up with a combo box of columns (each item named by
// its column) and one of directions ("Oplopend" named "asc", chosen at the start, and "Aflopend" named
// "desc"). OK needs a chosen column.
#include "gui/platform/PopUpDialog.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ui {
class TfrmSort;
}
class QComboBox;

struct TSortColumn {
    std::string Name; // the column to order by
    std::string Text; // the caption shown (translated by the caller)
};

struct TSortChoice {
    std::string Column;    // the chosen column's name
    std::string Direction; // "asc" or "desc"
};

class TfrmSort : public qtplatform::PopUpDialog {
    Q_OBJECT
public:
    explicit TfrmSort(QWidget* parent = nullptr);
    ~TfrmSort() override;

    QComboBox* cbMainSort() const;
    QComboBox* cbSortAscDesc() const;
    // Appends the columns; filling chooses none.
    void AddSortColumns(const std::vector<TSortColumn>& columns);
    // The names of the chosen column ("" while none is chosen) and direction.
    std::string SelectedColumn() const;
    std::string SelectedDirection() const;

protected:
    void backKeyReleased() override;

private:
    void btnOkClick();

    std::unique_ptr<Ui::TfrmSort> ui;
};

// Shows the sort dialog with the columns, the first column and "Oplopend" chosen, and returns the chosen
// column and direction after OK, nothing after Cancel.
std::optional<TSortChoice> PickSortOrder(const std::vector<TSortColumn>& columns);
