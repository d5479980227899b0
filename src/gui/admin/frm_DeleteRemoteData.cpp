/*
 * A maintenance pop-up with two tabs. One tab lists the sync tables as ticked check-box rows
 * (TSyncEventView), which tickedTables reads. The other deletes stored rows through m_generator,
 * which is built on the current database connection. Choosing a table fills the columns, choosing
 * a column fills the values, and Delete removes the rows that hold the chosen value. m_values
 * keeps the values in the same order as comboValue's items, so an index into one is an index into
 * the other.
 */
#include "gui/admin/frm_DeleteRemoteData.h"

#include "core/data/dm_DatabaseConnection.h"
#include "core/language/dm_Language.h"
#include "core/platform/Services.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/ListUpdate.h"
#include "gui/platform/StringConversion.h"
#include "gui/platform/WheelOnlyWithFocus.h"
#include "ui_frm_DeleteRemoteData.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QTabBar>

using qtplatform::connectHandler;
using qtplatform::toQString;
using qtplatform::toStdString;

TSyncEventView::TSyncEventView(QListWidget* list, const TSyncTable& table) : m_table(table)
{
    // The item is enabled but not selectable, since ticking happens in the check box; the table id
    // is kept both in the item's UserRole and in the box's tag property.
    setFlags(Qt::ItemIsEnabled);
    setData(Qt::UserRole, table.id);
    setSizeHint(QSize(0, kHeight));
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 0, 96, 0);
    syncEventCheck = new QCheckBox(toQString(table.dataset), row);
    syncEventCheck->setObjectName(QStringLiteral("syncEventCheck"));
    syncEventCheck->setProperty("tag", table.id);
    syncEventCheck->setChecked(true);
    layout->addWidget(syncEventCheck);
    // The item adds itself to the list, and QListWidget takes ownership of it, so the bare new in
    // CreateDataList needs no matching delete.
    list->addItem(this);
    list->setItemWidget(this, row);
}

TFrmDeleteRemoteData::TFrmDeleteRemoteData(QWidget* parent)
    : PopUpDialog(parent), ui(std::make_unique<Ui::TFrmDeleteRemoteData>()),
      m_generator(CurrentDatabaseConnection().DbCon)
{
    setUpPopUp({.panel = panelFrom(*ui), .ok = ui->btnOk, .cancel = ui->btnCancel});
    connect(ui->btnOk, &QPushButton::clicked, this, [this] { done(platform::mrOK); });
    connectHandler(ui->btnDelete, &QPushButton::clicked, this, &TFrmDeleteRemoteData::btnDeleteClick);
    connectHandler(ui->comboTable, &QComboBox::currentIndexChanged, this,
                   &TFrmDeleteRemoteData::comboTableChange);
    connectHandler(ui->comboColumn, &QComboBox::currentIndexChanged, this,
                   &TFrmDeleteRemoteData::comboColumnChange);
    ui->TabControl1->tabBar()->setExpanding(true);
    ui->TabControl1->setStyleSheet(QStringLiteral("QTabBar::tab { height: 49px; }"));
    // The lists show names in full, also where the boxes are narrow.
    for (QComboBox* combo : {ui->comboTable, ui->comboColumn, ui->comboValue}) {
        combo->view()->setTextElideMode(Qt::ElideNone);
        qtplatform::takeWheelOnlyWithFocus(combo);
    }
    ui->TabControl1->setCurrentWidget(ui->tiSyncTables);
}

TFrmDeleteRemoteData::~TFrmDeleteRemoteData() = default;

QTabWidget* TFrmDeleteRemoteData::TabControl1() const
{
    return ui->TabControl1;
}
QWidget* TFrmDeleteRemoteData::tiSyncTables() const
{
    return ui->tiSyncTables;
}
QListWidget* TFrmDeleteRemoteData::lstSyncEvents() const
{
    return ui->lstSyncEvents;
}

TSyncEventView* TFrmDeleteRemoteData::syncEventRow(int row) const
{
    // The cast holds because CreateDataList fills the list only with TSyncEventView items.
    return static_cast<TSyncEventView*>(ui->lstSyncEvents->item(row));
}

std::vector<TSyncTable> TFrmDeleteRemoteData::tickedTables() const
{
    std::vector<TSyncTable> ticked;
    for (int i = 0; i < ui->lstSyncEvents->count(); ++i)
        if (syncEventRow(i)->syncEventCheck->isChecked())
            ticked.push_back(syncEventRow(i)->table());
    return ticked;
}

void TFrmDeleteRemoteData::CreateDataList()
{
    ui->lstSyncEvents->clear();
    {
        const qtplatform::ListUpdate update(ui->lstSyncEvents);
        for (const TSyncTable& table : loadSyncTables())
            new TSyncEventView(ui->lstSyncEvents, table);
    }
    // Runs after the update block so that the height is worked out from the final row count.
    applyPanelHeight();
}

int TFrmDeleteRemoteData::panelHeight() const
{
    return maintenancePanelHeight(ui->lstSyncEvents->count(), height());
}

void TFrmDeleteRemoteData::popUpFinished()
{
    // A failure shows a message; because CreateTableList empties the lists before reading, they
    // stay empty in that case.
    platform::reportErrors([this] { CreateTableList(); });
}

void TFrmDeleteRemoteData::fillCombo(QComboBox* combo, const std::vector<std::string>& items)
{
    // Blocking signals stops the clear and the adds from firing comboTableChange or
    // comboColumnChange while the list is rebuilt.
    const QSignalBlocker block(combo);
    combo->clear();
    int widest = 0;
    for (const std::string& item : items) {
        combo->addItem(toQString(item));
        widest = std::max(widest, combo->fontMetrics().horizontalAdvance(toQString(item)));
    }
    // Nothing is preselected, so the user must pick. Example: when the widest item text is 200
    // pixels, the drop-down is at least 232 wide.
    combo->setCurrentIndex(-1);
    combo->view()->setMinimumWidth(widest + 32);
}

std::string TFrmDeleteRemoteData::chosen(QComboBox* combo) const
{
    // Gives empty text when nothing is chosen.
    return toStdString(combo->currentText());
}

// Each list is emptied, with the lists after it, before it is read: a list that cannot be read stays
// empty rather than offering what belonged to the previous choice (a value of another column would
// otherwise be deleted from the chosen one).

void TFrmDeleteRemoteData::CreateTableList()
{
    fillCombo(ui->comboColumn, {});
    clearValueList();
    fillCombo(ui->comboTable, {});
    fillCombo(ui->comboTable, m_generator.tables());
}

void TFrmDeleteRemoteData::CreateColumnList()
{
    fillCombo(ui->comboColumn, {});
    clearValueList();
    fillCombo(ui->comboColumn, m_generator.columns(chosen(ui->comboTable)));
}

void TFrmDeleteRemoteData::clearValueList()
{
    fillCombo(ui->comboValue, {});
    m_values.clear();
}

void TFrmDeleteRemoteData::CreateValueList()
{
    clearValueList();
    // Values come from the chosen table and column; m_values is replaced only after the combo is
    // filled.
    std::vector<TStoredValue> values = m_generator.values(chosen(ui->comboTable), chosen(ui->comboColumn));
    std::vector<std::string> texts;
    for (const TStoredValue& v : values)
        texts.push_back(v.text());
    fillCombo(ui->comboValue, texts);
    m_values = std::move(values);
}

void TFrmDeleteRemoteData::comboTableChange(int index)
{
    // An index of -1 means nothing is chosen, so nothing is read.
    if (index >= 0)
        CreateColumnList();
}

void TFrmDeleteRemoteData::comboColumnChange(int index)
{
    if (index >= 0)
        CreateValueList();
}

void TFrmDeleteRemoteData::btnDeleteClick()
{
    const int index = ui->comboValue->currentIndex();
    // Also refuses an index past the end of m_values, since the combo and m_values are filled
    // together.
    if (index < 0 || index >= static_cast<int>(m_values.size())) {
        platform::prompts().showMessage(translatestr("Kies een waarde om te verwijderen!"));
        return;
    }
    platform::prompts().question(translatestr("Weet u zeker dat u deze data wilt verwijderen?"),
                                 platform::Buttons::YesNo, [&](int answer) {
                                     if (answer != platform::mrYes)
                                         return;
                                     // The stored value itself goes to deleteRows, not its shown
                                     // text. The value list is then read again so that the deleted
                                     // value drops out.
                                     m_generator.deleteRows(chosen(ui->comboTable), chosen(ui->comboColumn),
                                                            m_values[static_cast<size_t>(index)]);
                                     CreateValueList();
                                     platform::prompts().showMessage(translatestr("Succesvol verwijderd!"));
                                 });
}
