#include "gui/report/frm_Group.h"

#include "core/language/dm_Language.h"
#include "core/platform/Services.h"
#include "core/reports/dm_Data.h"
#include "core/screens/VisitReportLayout.h"
#include "gui/platform/ColourStyles.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/Icons.h"
#include "gui/platform/KeyboardAvoidance.h"
#include "gui/platform/StoredText.h"
#include "gui/platform/StringConversion.h"
#include "gui/platform/VirtualKeyboard.h"
#include "gui/platform/WheelOnlyWithFocus.h"
#include "gui/report/Questionlist.h"
#include "ui_frm_Group.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTextCursor>
#include <cstdlib>

using qtplatform::connectHandler;
using qtplatform::toQString;
using qtplatform::toStdString;

namespace {

// The toolbar's title and buttons, and the tabs at the bottom with their icons.
const char* const kFormStyle = "#lbGroupId { color: white; font-size: 18px; font-weight: bold; }"
                               "#ToolBar1 QToolButton { border: none; background: transparent; }"
                               "#ToolBar1 QToolButton:pressed { background-color: rgba(255, 255, 255, 60); }"
                               "#tcGroup QTabBar::tab { height: 49px; }"
                               "#layMainQuestionlist, #LayMainRemarks { background-color: white; }"
                               "#edtGroupName, #cbGroupKinds { min-height: 28px; }";

} // namespace

TfrmGroup::TfrmGroup(QWidget* parent) : Screen(parent), ui(std::make_unique<Ui::TfrmGroup>())
{
    ui->setupUi(this);
    FormCreate();
}

TfrmGroup::~TfrmGroup() = default;

TfrmGroup* TfrmGroup::Open(qtplatform::ScreenStack& stack, std::int64_t documentId,
                           std::int64_t documentKindId, std::int64_t groupId, bool phone)
{
    auto form = std::make_unique<TfrmGroup>();
    form->resize(stack.size());
    form->setDocumentId(documentId);
    form->setPhone(phone);
    form->SetGroupId(groupId);
    form->FillGroupKinds(documentKindId);
    form->LoadGroup();
    TfrmGroup* editor = form.release();
    stack.push(editor);
    return editor;
}

void TfrmGroup::FormCreate()
{
    fReady = fPhone = fInitialEnter = false;
    fStartUp = true;
    setStyleSheet(QString::fromLatin1(kFormStyle));
    const QColor white(Qt::white);
    ui->btnReady->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Done, white));
    ui->btnNotReady->setIcon(qtplatform::glyphIcon(qtplatform::Glyph::Exit, white));
    const QColor tabIcon(0x61, 0x61, 0x61);
    ui->tcGroup->setTabIcon(0, qtplatform::glyphIcon(qtplatform::Glyph::Questionlist, tabIcon, 192));
    ui->tcGroup->setTabIcon(1, qtplatform::glyphIcon(qtplatform::Glyph::Remarks, tabIcon, 192));
    ui->tcGroup->tabBar()->setExpanding(true);
    ui->tcGroup->setCurrentWidget(ui->tiQuestionlist);
    ui->layMainRemarksLayout->setStretchFactor(ui->memRemarks, 1);
    ui->layMainRemarksLayout->addStretch(0); // takes the room below a memo sized for the keyboard

    connectHandler(ui->btnReady, &QToolButton::clicked, this, &TfrmGroup::btnReadyClick);
    connectHandler(ui->btnNotReady, &QToolButton::clicked, this, &TfrmGroup::btnNotReadyClick);
    // Only a kind the user chooses by click changes the kind (and so deletes the group's answers): filling
    // the combo or selecting the stored kind does not, nor does the wheel, also while the combo has the
    // focus.
    qtplatform::takeNoWheel(ui->cbGroupKinds);
    connectHandler(ui->cbGroupKinds, &QComboBox::activated, this, &TfrmGroup::cbGroupKindsChange);
    connectHandler(ui->tcGroup, &QTabWidget::currentChanged, this, &TfrmGroup::tabChanged);
    ui->memRemarks->installEventFilter(this);

    fKeyboard =
        new qtplatform::KeyboardAvoidance(this, ui->vertScrollQuestionlist, ui->layMainQuestionlist, true);
    fKeyboard->setOnKeyboardShown([this] { keyboardShown(); });
    qtplatform::setVKAutoShowMode(qtplatform::VKAutoShowMode::Never);
}

TNewQuestionlist* TfrmGroup::lstGroupQuestions() const
{
    return ui->lstGroupQuestions;
}

void TfrmGroup::SetGroupId(std::int64_t value)
{
    fGroupId = value;
    ui->lbGroupId->setText(toQString(translatestr("Groep:") + " " + std::to_string(std::llabs(value))));
}

void TfrmGroup::FillGroupKinds(std::int64_t documentKindId)
{
    QComboBox* combo = ui->cbGroupKinds;
    const QSignalBlocker block(combo);
    combo->clear();
    for (auto kinds = dmData->LoadGroupKinds(documentKindId); !kinds->eof(); kinds->next())
        combo->addItem(toQString(kinds->field("dgk_name").asString()),
                       QVariant::fromValue<qlonglong>(kinds->field("dgk_id").asInteger()));
    combo->setCurrentIndex(-1);
    m_kindIndex = m_storedKindIndex = -1;
}

// ---- Loading ----

void TfrmGroup::LoadGroup()
{
    {
        platform::ActivityScope activity(translatestr("Laden algemeen"));
        LoadGeneral();
        activity.show(translatestr("Laden vragenlijst"));
        LoadQuestionList();
    }
    fStartUp = false;
}

void TfrmGroup::LoadGeneral()
{
    {
        auto group = dmData->LoadGroup(fGroupId);
        fGroupKind = group->field("dgs_group_kind").asInteger();
        ui->edtGroupName->setText(toQString(group->field("dgs_name").asString()));
        qtplatform::showStoredText(ui->memRemarks, group->field("dgs_remark").asString());
    }
    // The stored kind is selected (the last item with its id) and recorded; no answer is touched.
    QComboBox* combo = ui->cbGroupKinds;
    int match = -1;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toLongLong() == fGroupKind)
            match = i;
    }
    const QSignalBlocker block(combo);
    if (match < 0) {
        // A kind that the office ended (or removed) is not offered, but it is still the group's kind: it is
        // shown as the current choice, with its questions and the stored answers.
        combo->addItem(toQString(StoredKindName(fGroupKind)), QVariant::fromValue<qlonglong>(fGroupKind));
        match = combo->count() - 1;
        m_storedKindIndex = match;
    }
    combo->setCurrentIndex(match);
    m_kindIndex = match;
    SetGroupKind(fGroupKind);
}

std::string TfrmGroup::StoredKindName(std::int64_t kind)
{
    auto row = dmData->LoadGroupKind(kind);
    if (row->eof())
        return NotFoundFieldText(kind);
    return row->field("dgk_name").asString();
}

void TfrmGroup::cbGroupKindsChange(int index)
{
    // The kind shown chosen again is no change.
    if (index < 0 || index == m_kindIndex)
        return;
    const std::int64_t kind = ui->cbGroupKinds->itemData(index).toLongLong();
    try {
        SetGroupKind(kind);
    } catch (...) {
        if (fGroupKind == kind) {
            kindChanged(index); // the kind changed; only its questions could not all be shown
        } else {
            // The kind stays as it was, with its questions and answers: the combo shows it again.
            const QSignalBlocker block(ui->cbGroupKinds);
            ui->cbGroupKinds->setCurrentIndex(m_kindIndex);
        }
        throw;
    }
    kindChanged(index);
}

void TfrmGroup::kindChanged(int index)
{
    m_kindIndex = index;
    // A stored kind that is no longer offered cannot be chosen again once another took its place.
    if (m_storedKindIndex >= 0 && m_storedKindIndex != index) {
        QComboBox* combo = ui->cbGroupKinds;
        const QSignalBlocker block(combo);
        combo->removeItem(m_storedKindIndex);
        if (m_kindIndex > m_storedKindIndex)
            --m_kindIndex;
        combo->setCurrentIndex(m_kindIndex);
        m_storedKindIndex = -1;
    }
}

void TfrmGroup::SetGroupKind(std::int64_t value)
{
    std::int64_t questionlistGroupId = 0;
    {
        auto kind = dmData->LoadGroupKind(value);
        questionlistGroupId = kind->eof() ? 0 : kind->field("dgk_questionlist_id").asInteger();
    }
    // The answers go first: when they cannot, the kind stays as it was.
    if (!fStartUp)
        dmData->DeleteAllGroupElements(fGroupId);
    fGroupKind = value;
    fQuestionlistGroupId = questionlistGroupId;
    ui->lstGroupQuestions->setQuestionGroupId(fQuestionlistGroupId);
    if (!fStartUp)
        ui->lstGroupQuestions->CreateItems();
}

void TfrmGroup::LoadQuestionList()
{
    TNewQuestionlist* list = ui->lstGroupQuestions;
    WireToReportData(list->Statements(), *dmData);
    list->setDocumentId(fDocumentId);
    list->setExtraId(fGroupId);
    list->setCheckNo(false);
    list->SetPhone(fPhone);
    list->setQuestionGroupId(fQuestionlistGroupId);
    list->setMaxHeight(static_cast<float>(height()));
    list->setMaxWidth(static_cast<float>(width()));
    try {
        list->CreateItems();
    } catch (const TAnswerGroupNotFound& e) {
        // The other questions are listed and the group opens with them.
        platform::prompts().showMessage(e.what());
    }
}

// ---- Closing ----

void TfrmGroup::StoreGroup()
{
    dmData->UpdateGroup(fGroupId, fGroupKind, fReady ? 1 : 0, toStdString(ui->edtGroupName->text()),
                        qtplatform::textToStore(ui->memRemarks));
}

void TfrmGroup::btnReadyClick()
{
    fReady = true;
    CloseEditor();
}

void TfrmGroup::btnNotReadyClick()
{
    fReady = false;
    CloseEditor();
}

bool TfrmGroup::CloseEditor()
{
    if (!screenCanClose())
        return false;
    if (auto* stack = qobject_cast<qtplatform::ScreenStack*>(parentWidget())) {
        stack->pop(this);
    } else {
        screenClosing();
        hide();
        deleteLater();
    }
    return true;
}

bool TfrmGroup::screenCanClose()
{
    if (fClosed)
        return true;
    try {
        ui->lstGroupQuestions->CommitPendingInput();
        StoreGroup();
    } catch (const std::exception& e) {
        platform::prompts().showMessage(e.what());
        return false;
    }
    fClosed = true;
    return true;
}

void TfrmGroup::screenClosing()
{
    // Closed by the window (or a screen below) rather than by its own buttons: written now, and a
    // failure can only be shown.
    if (!fClosed) {
        fClosed = true;
        try {
            ui->lstGroupQuestions->CommitPendingInput();
            StoreGroup();
        } catch (const std::exception& e) {
            platform::prompts().showMessage(e.what());
        }
    }
    // The statements go before the database that they belong to may close.
    ui->lstGroupQuestions->Statements().FreeStatements();
    emit groupClosed(fGroupId);
}

void TfrmGroup::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Back) {
        event->accept();
        btnNotReadyClick();
        return;
    }
    Screen::keyReleaseEvent(event);
}

// ---- Remarks and the on-screen keyboard ----

bool TfrmGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->memRemarks) {
        if (event->type() == QEvent::FocusIn)
            memRemarksEnter();
        else if (event->type() == QEvent::FocusOut)
            memRemarksExit();
    }
    return Screen::eventFilter(watched, event);
}

void TfrmGroup::memRemarksEnter()
{
    fInitialEnter = true;
}

void TfrmGroup::memRemarksExit()
{
    ui->memRemarks->setMinimumHeight(0);
    ui->memRemarks->setMaximumHeight(QWIDGETSIZE_MAX);
}

void TfrmGroup::keyboardShown()
{
    QPlainTextEdit* memo = ui->memRemarks;
    if (!memo->hasFocus())
        return;
    const int keyboardHeight = static_cast<int>(fKeyboard->FKBBounds().height());
    memo->setFixedHeight(std::max(0, height() - keyboardHeight - 48));
    if (fInitialEnter) {
        memo->moveCursor(QTextCursor::End);
        fInitialEnter = false;
    }
}

void TfrmGroup::tabChanged()
{
    if (ui->tcGroup->currentWidget() == ui->tiRemarks)
        fKeyboard->setScrollBox(ui->vertScrollRemarks, ui->LayMainRemarks);
    else
        fKeyboard->setScrollBox(ui->vertScrollQuestionlist, ui->layMainQuestionlist);
}
