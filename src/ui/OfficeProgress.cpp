/*
 * Wraps a window-modal busy dialog. PdfExport polls it through the whileWaiting callback, and
 * finish reads whether it was cancelled and then resets it.
 */
#include "ui/OfficeProgress.h"

#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QProgressDialog>

using namespace Qt::Literals::StringLiterals;

OfficeProgress::OfficeProgress(const QString &label, QWidget *parent)
    : m_dialog(std::make_unique<QProgressDialog>(label, u"Прервать"_s, 0, 0, parent))
{
    m_dialog->setWindowTitle(MessageBox::kApplicationTitle);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(0);
    m_dialog->setValue(0);
}

OfficeProgress::~OfficeProgress() = default;

PdfExport::Options OfficeProgress::options() const
{
    PdfExport::Options options;
    QProgressDialog *dialog = m_dialog.get();
    // The lambda holds the raw dialog pointer, so the options must not be used after this object
    // is destroyed.
    options.whileWaiting = [dialog] {
        QCoreApplication::processEvents();
        return !dialog->wasCanceled();
    };
    return options;
}

bool OfficeProgress::finish()
{
    const bool canceled = m_dialog->wasCanceled();
    m_dialog->reset();
    return canceled;
}
