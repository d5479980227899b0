#pragma once
// The maintenance screen behind the service code. Its "Sync tables" tab lists the synchronised tables,
// all ticked; the support screen empties the ticked ones when the screen closes with OK on that tab. Its
// "Query generator" tab deletes at once the rows of any table whose chosen column holds a chosen value.
#include "core/admin/QueryGenerator.h"
#include "core/admin/SyncTableMaintenance.h"
#include "gui/platform/PopUpDialog.h"

#include <QListWidgetItem>
#include <memory>
#include <vector>

namespace Ui {
class TFrmDeleteRemoteData;
}
class QCheckBox;
class QComboBox;
class QListWidget;
class QTabWidget;

// One row of the "Sync tables" list: a check box with the table's name, ticked when made. The table's
// name and syncevents id are kept with the row, apart from the text shown.
class TSyncEventView : public QListWidgetItem {
public:
    static constexpr int kHeight = 30;
    TSyncEventView(QListWidget* list, const TSyncTable& table);
    QCheckBox* syncEventCheck = nullptr;
    const TSyncTable& table() const { return m_table; }

private:
    TSyncTable m_table;
};

class TFrmDeleteRemoteData : public qtplatform::PopUpDialog {
    Q_OBJECT
public:
    explicit TFrmDeleteRemoteData(QWidget* parent = nullptr);
    ~TFrmDeleteRemoteData() override;

    // Fills the "Sync tables" list from syncevents and sizes the panel. Raises "Error maken datalijst "
    // followed by the cause.
    void CreateDataList();

    QTabWidget* TabControl1() const;
    QWidget* tiSyncTables() const;
    QListWidget* lstSyncEvents() const;
    TSyncEventView* syncEventRow(int row) const;
    // The rows whose check box is ticked, in list order.
    std::vector<TSyncTable> tickedTables() const;

    // The query generator's lists and its delete button. A list that cannot be read is left empty, and
    // so are the lists after it.
    void CreateTableList();
    void CreateColumnList();
    void CreateValueList();
    void btnDeleteClick();

protected:
    int panelHeight() const override;
    void popUpFinished() override;

private:
    // A choice (index 0 or more) fills the next list.
    void comboTableChange(int index);
    void comboColumnChange(int index);
    // Replaces the items of a combo box without choosing one and without raising its change event.
    static void fillCombo(QComboBox* combo, const std::vector<std::string>& items);
    std::string chosen(QComboBox* combo) const;
    void clearValueList();

    std::unique_ptr<Ui::TFrmDeleteRemoteData> ui;
    TQueryGenerator m_generator;
    std::vector<TStoredValue> m_values;
};
