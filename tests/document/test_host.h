/*
 * Lets document code run in tests without a real user interface. What a document asks of its host
 * is stored in plain containers, and questions and dialogs are answered by values or functions
 * that the test sets beforehand. The fixture ties this together: it owns the application state, a
 * host bound to that state and the current document, and the host passes the same state to
 * documents it makes on request. News of running operations takes a lock, as it may arrive from
 * another thread. Two builders supply 24-bit pictures.
 */
#pragma once
// A host that records what documents ask of the user interface, and small picture fixtures.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/profile.h"
#include "document/app_state.h"
#include "document/document.h"
#include "document/document_host.h"
#include "document/file_prompt.h"
#include "test_support.h"

// What the host heard from a running operation, in order: (news, percent).
enum EPostedNews { POSTED_PROGRESS, POSTED_FINISHED };

class CTestHost : public CDocumentHost {
public:
    explicit CTestHost(CAppState& app) : m_app(app) {}

    // Stores a plain pointer, so an entry may be followed only while its document lives.
    void UpdateAllViews(CPictureDocument& doc, int hint) override { m_updates.emplace_back(&doc, hint); }
    void SetStatusPane(int pane, const std::string& text) override { m_panes[pane] = text; }
    void ShowMessage(const std::string& text) override { m_messages.push_back(text); }
    bool AskOkCancel(const std::string& text) override {
        m_questions.push_back(text);
        return m_answer_ok;
    }
    bool RunFileDialog(SFileDialogState& state) override {
        // Recorded before the test's function can alter the state, so the record shows what the
        // document proposed, not what was answered. With no function set, the dialog counts as
        // cancelled.
        m_file_dialogs.push_back(state);
        return m_file_dialog ? m_file_dialog(state) : false;
    }
    bool RunIconDialog(SIconDialogState& state) override {
        m_icon_dialogs.push_back(state);
        return m_icon_dialog ? m_icon_dialog(state) : false;
    }
    CPictureDocument* NewDocument() override {
        if (!m_can_make_documents) return nullptr;
        // The host keeps ownership and hands out a plain pointer. It stays valid as the list
        // grows, because only the owning pointers move.
        return m_documents.emplace_back(std::make_unique<CPictureDocument>(m_app, *this)).get();
    }
    void PostProgress(CPictureDocument&, int percent) override { Record(POSTED_PROGRESS, percent); }
    void PostOperationFinished(CPictureDocument&) override { Record(POSTED_FINISHED, 0); }
    void Record(int news, int value) {
        std::lock_guard lock(m_posted_guard);
        m_posted.emplace_back(news, value);
    }

    std::vector<std::pair<int, int>> Posted() {
        // Returns a copy made under the lock, so a test can walk through it while a worker goes on
        // posting.
        std::lock_guard lock(m_posted_guard);
        return m_posted;
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const auto& doc : m_documents) titles.push_back(doc->GetTitle());
        return titles;
    }

    std::vector<std::pair<CPictureDocument*, int>> m_updates;
    std::map<int, std::string> m_panes;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_questions;
    bool m_answer_ok = true;
    std::function<bool(SFileDialogState&)> m_file_dialog;
    std::vector<SFileDialogState> m_file_dialogs;
    std::function<bool(SIconDialogState&)> m_icon_dialog;
    std::vector<SIconDialogState> m_icon_dialogs;
    bool m_can_make_documents = true;

private:
    CAppState& m_app;
    std::mutex m_posted_guard;
    std::vector<std::pair<int, int>> m_posted;

public:
    // Last, so that documents go before what they use.
    std::vector<std::unique_ptr<CPictureDocument>> m_documents;
};

// A 24-bit picture of one colour.
inline std::unique_ptr<CPicture> SolidPicture(uint32_t width, uint32_t height, RGBQUAD colour = {40, 80, 120, 0}) {
    auto picture = std::make_unique<CPicture>(width, height, 24);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = picture->GetBits(y);
        for (uint32_t x = 0; x < width; ++x) {
            // The bytes of a pixel lie in the order blue, green, red.
            row[x * 3] = colour.rgbBlue;
            row[x * 3 + 1] = colour.rgbGreen;
            row[x * 3 + 2] = colour.rgbRed;
        }
    }
    return picture;
}

// A 24-bit picture with smooth gradients and some texture, so that JPEG sizes depend on quality.
inline std::unique_ptr<CPicture> PhotoLikePicture(uint32_t width, uint32_t height) {
    auto picture = std::make_unique<CPicture>(width, height, 24);
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = picture->GetBits(y);
        for (uint32_t x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const uint32_t grain = (noise >> 16) & 31;
            // The sum may pass 255 and wraps: at width 160, x = 159 gives 253, and a grain of 31
            // makes 284, stored as 28.
            row[x * 3] = static_cast<uint8_t>((x * 255 / width + grain) & 0xFF);
            row[x * 3 + 1] = static_cast<uint8_t>((y * 255 / height + grain) & 0xFF);
            row[x * 3 + 2] = static_cast<uint8_t>(((x + y) * 128 / (width + height) + grain * 3) & 0xFF);
        }
    }
    return picture;
}

// A document, a host and the application state it shares.
class DocumentTest : public testing::Test {
protected:
    // An empty profile supplies no stored values, so tests do not depend on a user's settings.
    DocumentTest() { m_app.m_settings.Read(CProfile(), "/prog"); }

    // A document holding picture, as if opened from path (empty: untitled, titled title).
    CPictureDocument& Document(std::unique_ptr<CPicture> picture, const std::string& title = "a.jpg") {
        // Replaces the document of an earlier call, whose reference is then no longer valid.
        m_doc = std::make_unique<CPictureDocument>(m_app, m_host);
        m_doc->SetPicture(std::move(picture));
        m_doc->SetTitle(title);
        return *m_doc;
    }

    // The order matters: the host refers to the state, and the document to both. Members are
    // destroyed in reverse, so the document goes first.
    CAppState m_app;
    CTestHost m_host{m_app};
    std::unique_ptr<CPictureDocument> m_doc;
};
