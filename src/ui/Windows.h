#pragma once

#include <memory>

class QWidget;

class FindWindow;
class QApplication;
class IssueCostWindow;
class ImportWindow;
class RateCardDialog;
class TAboutBox;
class TAboutBox1;
class TAboutBox2;
class TAboutBox3;
class TForm1;
class TForm5;
class TOKBottomDlg;
class Workspace;

// Application-wide look: style, fonts, icon. Call once after QApplication.
void SetUpApplication(QApplication &app);

// The one place that knows every window: it creates them once, hidden, in the
// program's fixed order (main window, rubrics, file locations, delete and
// change confirmations, document build, About, the find window, the rate
// card, what the issues were worth, then the import of ads), hands each the workspace and what else it shows,
// and connects the main window's commands to the windows they open and the windows' news (an ad found or
// chosen, an issue built) back to the main window. The issue preview is created the first time it is asked
// for. The windows never refer to one another; these references are for main() and the tests. Returns the
// main window.
TForm1 *CreateWindows(Workspace &workspace);

// The counter's intake window on its own (`vermata --intake`): the workspace
// set up as the editor's start sets it up (default paths in the current
// folder, the lock, the rubric list, the ads, the settings; what fails is
// said in a message box), the window shown, and the application quit when it
// is closed.
std::unique_ptr<QWidget> CreateIntakeWindowAlone(Workspace &workspace);

// Destroys them in reverse order and clears the references. The workspace
// they were handed is left as it is.
void DestroyWindows();

extern TForm1 *Form1;
extern TAboutBox *AboutBox;
extern TAboutBox1 *AboutBox1;
extern TOKBottomDlg *OKBottomDlg;
extern TForm5 *Form5;
extern TAboutBox2 *AboutBox2;
extern TAboutBox3 *AboutBox3;
extern FindWindow *FindWindow1;
extern RateCardDialog *RateCardDialog1;
extern IssueCostWindow *IssueCostWindow1;
extern ImportWindow *ImportWindow1;
