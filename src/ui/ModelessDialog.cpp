/*
 * Builds the program's fixed-size modeless dialogs and their shared keyboard handling. The
 * constructor fixes title and size; subclasses name and place controls through placeControl and
 * set focus order with setTabStops. On the first show, showEvent records the default button and
 * centres the window; on every show it makes that button the default again. keyPressEvent presses
 * the focused button on Enter, or else that recorded button.
 */
#include "ui/ModelessDialog.h"

#include <QKeyEvent>
#include <QScreen>

ModelessDialog::ModelessDialog(const QString &caption, QSize clientSize, bool escapeHides, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_escapeHides(escapeHides)
{
    setWindowTitle(caption);
    setModal(false);
    // The fixed size and the fixed-size window hint together keep the window from being resized,
    // so the controls' geometry stays as placed.
    setFixedSize(clientSize);
}

void ModelessDialog::useClassicFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    setFont(font);
}

void ModelessDialog::placeControl(QWidget *control, const char *name, const QString &accessibleName,
                                  const QRect &geometry)
{
    control->setObjectName(QLatin1String(name));
    control->setAccessibleName(accessibleName);
    control->setGeometry(geometry);
}

void ModelessDialog::setTabStops(const QList<QWidget *> &order)
{
    // Chains each widget to the next. Three widgets a, b, c give the pairs (a, b) and (b, c); with
    // fewer than two widgets there is no pair and nothing is chained.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    for (QWidget *w : order)
        w->setFocusPolicy(Qt::StrongFocus);
    if (!order.isEmpty())
        order.first()->setFocus();
}

void ModelessDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the focused button, or else the dialog's own default
    // button, whichever button last took over as default while focused.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        // QPointer turns null if the recorded button was deleted, and then the target check below
        // lets Enter fall through to QDialog.
        QPushButton *target = focused ? focused : m_mainDefault.data();
        if (target && target->isVisible() && target->isEnabled()) {
            target->click();
            return;
        }
    }
    // Ignoring Esc keeps it from reaching QDialog::keyPressEvent, which would reject and so hide
    // the dialog.
    if (event->key() == Qt::Key_Escape && !m_escapeHides) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ModelessDialog::showEvent(QShowEvent *event)
{
    // Null on the first show, since the button is only recorded below, so this line acts from the
    // second show on.
    if (m_mainDefault)
        m_mainDefault->setDefault(true);
    if (!m_placed) {
        m_placed = true;
        // If several buttons are default, the last one found is recorded.
        for (QPushButton *button : findChildren<QPushButton *>()) {
            if (button->isDefault())
                m_mainDefault = button;
        }
        if (const QScreen *s = screen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::showEvent(event);
}

void showModeless(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
