#pragma once
// CImageApp: the settings record read at start and written at exit, the document template, the main
// frame, and the application's own commands (New, Open, About, Exit).
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "app/app_commands.h"
#include "app/recent_files.h"
#include "document/app_state.h"
#include "document/workspace_background.h"
#include "platform/command_target.h"

class CAcquireCommands;
class CDocTemplate;
class CMainFrame;
class CQtDocumentHost;
class CRecoveryKeeper;
class CRecoveryStore;
class CResourceCommands;

class CImageApp : public CCommandTarget {
public:
    // profilePath: the settings file; programFolder: where the picture folders live.
    CImageApp(std::string profilePath, std::string programFolder);
    ~CImageApp() override;

    // Reads the settings, makes the main frame and shows it, then opens each file named.
    void InitInstance(const QStringList& files = {});
    // Keeps recovery copies of changed pictures from now on, first offering those an editor that
    // ended without closing them left behind. Without a recovery folder it says why and goes on.
    void StartRecovery();
    // Writes the settings; an error is shown, the program ends anyway.
    void ExitInstance();

    CAppState& State() { return m_state; }
    CMainFrame* MainFrame() const { return m_main_frame.get(); }
    CDocTemplate* Template() const { return m_doc_template.get(); }
    CRecentFileList& RecentFiles() { return m_recent_files; }
    // The workspace background choice; the options dialog changes it, then refreshes the workspace.
    CWorkspaceBackgroundState& Background() { return m_background; }

    bool UpdateCommand(int id, SCommandUi& ui) override;
    void RunCommand(int id) override;

private:
    void OnFileNew();
    void OnFileOpen();
    void OnAppAbout();

    std::string m_profile_path;
    CAppState m_state;
    CRecentFileList m_recent_files;
    CWorkspaceBackgroundState m_background;
    // Outlives the documents, which remove their copies as they close.
    std::unique_ptr<CRecoveryStore> m_recovery;
    std::unique_ptr<CMainFrame> m_main_frame;
    std::unique_ptr<CQtDocumentHost> m_host;
    std::unique_ptr<CResourceCommands> m_resources;
    std::unique_ptr<CAcquireCommands> m_acquire;
    std::unique_ptr<CDocTemplate> m_doc_template;
    std::unique_ptr<CRecoveryKeeper> m_recovery_keeper;
};
