#pragma once

#include "issue/PdfExport.h"

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// The progress window shown while LibreOffice works for a window: modal to
// that window, with a busy bar and "Прервать", which stops the work.
class OfficeProgress
{
public:
    OfficeProgress(const QString &label, QWidget *parent);
    ~OfficeProgress();
    OfficeProgress(const OfficeProgress &) = delete;
    OfficeProgress &operator=(const OfficeProgress &) = delete;

    // PdfExport's options with whileWaiting keeping the window alive and
    // stopping the work once "Прервать" is pressed.
    PdfExport::Options options() const;

    // Closes the window; true when the operator stopped the work.
    bool finish();

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};
