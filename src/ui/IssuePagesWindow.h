#pragma once

#include "word/DocumentAssembler.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class Workspace;

namespace Poppler {
class Document;
}

// "Выпуск > Страницы выпуска…": the pages the next issue would have, drawn
// from a PDF that LibreOffice makes of it (IssuePages) while a progress window
// offers to stop it. Nothing is built, charged or recorded. One page at a
// time, with paging (PageUp/PageDown), zoom (Ctrl++/Ctrl+-) and fitting the
// page's width to the window. Modeless; made afresh each time it is asked for.
class IssuePagesWindow : public QDialog
{
    Q_OBJECT

public:
    explicit IssuePagesWindow(Workspace &workspace, QWidget *parent = nullptr);
    ~IssuePagesWindow() override;

    // Typesets the next issue and shows its first page; a failure is a
    // message box, and a stop leaves the window as it was.
    void showPages();

    int pageCount() const;
    int currentPage() const { return m_page; } // 0 is the first
    void goToPage(int page);
    // The scale of the page against its printed size (1.0: as printed).
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    bool fitsWidth() const { return m_fitWidth; }
    void setFitWidth(bool fit);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    Workspace &m_workspace;
    DocumentAssembler m_engine;
    std::unique_ptr<Poppler::Document> m_document;
    int m_page = 0;
    double m_zoom = 1.0;
    bool m_fitWidth = true;

    QPushButton *PreviousPageButton = nullptr;
    QPushButton *NextPageButton = nullptr;
    QLabel *PageLabel = nullptr;
    QPushButton *ZoomOutButton = nullptr;
    QPushButton *ZoomInButton = nullptr;
    QLabel *ZoomLabel = nullptr;
    QPushButton *FitWidthButton = nullptr;
    QScrollArea *PageArea = nullptr;
    QLabel *PageImage = nullptr;
};
