/*
 * Builds one appointment row as a horizontal strip: a read-only description that takes the spare
 * width, a date label of fixed width and a disabled person field. Every part lets mouse presses
 * pass through to the row, and the stylesheet colours the row and the disabled person field by
 * their object names.
 */
#include "gui/report/AppointmentView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TAppointmentView::TAppointmentView(std::int64_t tag, bool phone, QWidget* parent)
    : QWidget(parent), m_tag(tag)
{
    setObjectName(QStringLiteral("TAppointmentView"));
    // A plain QWidget paints a stylesheet background only with this attribute, and the row's
    // selector needs the object name set above.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TAppointmentView { background: white; border-bottom: 1px solid #D0D0D0; }"
                                 "#edtPerson:disabled { color: #303030; background: #F4F4F4; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    memDescription = new QPlainTextEdit(this);
    memDescription->setObjectName(QStringLiteral("memDescription"));
    memDescription->setReadOnly(true);
    memDescription->setFrameShape(QFrame::NoFrame);
    memDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memDescription->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memDescription->setStyleSheet(QStringLiteral("background: transparent; padding-left: 6px;"));
    memDescription->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The viewport receives the presses of a plain text edit, so it must let them through as well
    // as the edit.
    memDescription->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
    memDescription->setFocusPolicy(Qt::NoFocus);

    lblDate = new QLabel(this);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    // 156 = 100 for the text plus the left margin of 8 and the right margin of 48 set next, so the
    // date wraps within 100 pixels.
    lblDate->setFixedWidth(100 + 8 + 48);
    lblDate->setContentsMargins(8, 8, 48, 8);
    lblDate->setWordWrap(true);
    lblDate->setAttribute(Qt::WA_TransparentForMouseEvents);

    edtPerson = new QLineEdit(this);
    edtPerson->setObjectName(QStringLiteral("edtPerson"));
    edtPerson->setEnabled(false);
    edtPerson->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* person = new QWidget(this);
    person->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* personBox = new QVBoxLayout(person);
    personBox->setContentsMargins(0, 8, 0, 8);
    personBox->addWidget(edtPerson);
    person->setFixedWidth(phone ? 100 : 150);

    row->addWidget(memDescription, 1);
    row->addWidget(lblDate);
    row->addWidget(person);
}

void TAppointmentView::SetPerson(const QString& person)
{
    edtPerson->setText(person);
    edtPerson->setCursorPosition(0);
}
