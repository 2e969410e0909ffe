/*
 * Takes channels out of pictures, or puts them together, and opens the results as new documents.
 * Each command first checks that its pictures are there and idle, then works between
 * MeasureTime(0) and MeasureTime(1) on pictures of its own, and hands the results to
 * OpenInNewDocument under numbered titles. The numbers come from the counter that the application
 * shares between documents, and it moves only after the work has succeeded. A failure leaves its
 * text in a picture, from where it is shown to the user.
 */
#include "document/channel_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "document/app_state.h"
#include "document/commands.h"
#include "document/document.h"
#include "document/document_host.h"
#include "document/text_format.h"

namespace {

// One row of the split table. The number of titles also sets how many planes SplitChannels makes,
// so split must write exactly that many: CMYK has four titles and fills p[0] to p[3]. A title
// takes the number first and the source's title second.
struct CSplitCommand {
    int command;
    std::vector<const char*> titles;
    bool (*split)(const CPicture& source, std::vector<CPicture>& planes);
};

const std::vector<CSplitCommand>& SplitCommands() {
    static const std::vector<CSplitCommand> commands = {
        {ID_SPLIT_RGB,
         {"Red Channel %d from %s", "Green Channel %d from %s", "Blue Channel %d from %s"},
         [](const CPicture& s, std::vector<CPicture>& p) { return s.SplitRGB(&p[0], &p[1], &p[2]); }},
        {ID_SPLIT_YUV,
         {"Y Channel %d from %s", "U Channel %d from %s", "V Channel %d from %s"},
         [](const CPicture& s, std::vector<CPicture>& p) { return s.SplitYUV(&p[0], &p[1], &p[2]); }},
        {ID_SPLIT_HSL,
         {"Hue Channel %d from %s", "Saturation Channel %d from %s", "Lightness Channel %d from %s"},
         [](const CPicture& s, std::vector<CPicture>& p) { return s.SplitHSL(&p[0], &p[1], &p[2]); }},
        {ID_SPLIT_YIQ,
         {"Y Channel %d from %s", "I Channel %d from %s", "Q Channel %d from %s"},
         [](const CPicture& s, std::vector<CPicture>& p) { return s.SplitYIQ(&p[0], &p[1], &p[2]); }},
        {ID_SPLIT_XYZ,
         {"X Channel %d from %s", "Y Channel %d from %s", "Z Channel %d from %s"},
         [](const CPicture& s, std::vector<CPicture>& p) { return s.SplitXYZ(&p[0], &p[1], &p[2]); }},
        {ID_SPLIT_CMYK,
         {"C Channel %d from %s", "M Channel %d from %s", "Y Channel %d from %s", "K Channel %d from %s"},
         [](const CPicture& s, std::vector<CPicture>& p) { return s.SplitCMYK(&p[0], &p[1], &p[2], &p[3]); }},
        {ID_ALPHA_SPLIT,
         {"Alpha Channel %d from %s"},
         [](const CPicture& s, std::vector<CPicture>& p) { return s.AlphaSplit(&p[0]); }},
    };
    return commands;
}

constexpr const char* kCombineTitle = "NewImage%d";
// The first index is 1 for magnitude and phase, 0 for real and imaginary parts. The second is 0
// for the imaginary result and 1 for the real one.
constexpr const char* kFftTitles[2][2] = {{"FFT Imag %d", "FFT Real %d"}, {"FFT Phase %d", "FFT Magnitude %d"}};
constexpr const char* kNoSourcePicture = "A chosen document holds no picture.";

// Hands a picture to a new document; a document that cannot be made gets nothing (false).
bool OpenInNewDocument(CDocumentHost& host, CPicture& picture, const std::string& title) {
    CPictureDocument* doc = host.NewDocument();
    if (!doc) return false;
    auto owned = std::make_unique<CPicture>();
    // The swap hands the pixels over and leaves the caller with the new, blank picture, so the
    // caller must not use its picture's contents afterwards. When no document was made, the
    // picture is still intact.
    owned->Swap(picture);
    doc->SetPicture(std::move(owned));
    doc->SetTitle(title);
    doc->UpdateAllViews(HINT_REFIT);
    return true;
}

// The picture of a source document, or null (with a message) when it has none or is busy.
const CPicture* SourcePicture(CDocumentHost& host, const CPictureDocument& doc) {
    if (!doc.HasPicture() || !doc.GetPicture()->IsValid()) {
        host.ShowMessage(kNoSourcePicture);
        return nullptr;
    }
    // A busy document's worker may be changing the picture, so it must not be read now.
    if (doc.IsBusy()) {
        host.ShowMessage(CPictureDocument::kBusyText);
        return nullptr;
    }
    return doc.GetPicture();
}

// One channel of a picture as a grey picture; a failure leaves its text in result.
bool ChannelPicture(const CPicture& source, int channel, CPicture& result) {
    // GrayScale works on the copy in result, so a failure's text is already where the caller looks
    // for it.
    if (channel == CHANNEL_GRAY) {
        result.Copy(source, true, false, false);
        return result.GrayScale();
    }
    CPicture planes[3];
    if (!source.SplitRGB(&planes[0], &planes[1], &planes[2])) {
        // SplitRGB reports its failure on the source, so the text is carried over to result.
        result.SetLastError(source.GetLastError());
        return false;
    }
    // The planes lie in the order red, green, blue: CHANNEL_BLUE gives plane 2, and CHANNEL_RED,
    // like a value not in the enum, gives plane 0.
    const int plane = channel == CHANNEL_GREEN ? 1 : channel == CHANNEL_BLUE ? 2 : 0;
    result.Swap(planes[plane]);
    return true;
}

}  // namespace

void SplitChannels(CPictureDocument& doc, int command) {
    const CPicture* source = doc.GetPicture();
    if (!source || doc.IsBusy()) return;
    const CSplitCommand* split = nullptr;
    for (const CSplitCommand& candidate : SplitCommands())
        if (candidate.command == command) split = &candidate;
    if (!split) return;

    // The split functions write through p[0], p[1] and so on, so the planes must exist before the
    // call.
    std::vector<CPicture> planes(split->titles.size());
    doc.MeasureTime(0);
    const bool ok = split->split(*source, planes);
    doc.MeasureTime(1);
    doc.UpdateStatusPanes();
    if (!ok) {
        doc.Host().ShowMessage(source->GetLastError());
        return;
    }
    // All channels of one split share one number: with the counter at 4, the titles of an RGB
    // split all carry 5. A failed split has returned before this and uses none.
    const int number = doc.App().AdvanceImageNumber();
    for (size_t i = 0; i < planes.size(); ++i)
        OpenInNewDocument(doc.Host(), planes[i], FormatText(split->titles[i], number, doc.GetTitle().c_str()));
}

bool CombineChannels(CPictureDocument& current, const SCombineChoice& choice) {
    if (!current.HasPicture() || current.IsBusy()) return false;
    CDocumentHost& host = current.Host();
    // The order matters below: the three colours take indexes 0 to 2, and an alpha source, when
    // there is one, always takes index 3.
    std::vector<const SCombineSource*> sources = {&choice.colour[0], &choice.colour[1], &choice.colour[2]};
    if (choice.alpha.doc) sources.push_back(&choice.alpha);
    std::vector<const CPicture*> pictures;
    // Every source is checked before the wait cursor is set, so these early returns have nothing
    // to undo.
    for (const SCombineSource* source : sources) {
        if (!source->doc) return false;
        const CPicture* picture = SourcePicture(host, *source->doc);
        if (!picture) return false;
        pictures.push_back(picture);
    }

    host.SetWaitCursor(true);
    current.MeasureTime(0);
    std::vector<CPicture> channels(sources.size());
    CPicture result;
    bool ok = true;
    // Stops at the first channel that fails and copies its text to result, so that the message
    // below has one place to read, whichever step failed.
    for (size_t i = 0; ok && i < sources.size(); ++i) {
        ok = ChannelPicture(*pictures[i], sources[i]->channel, channels[i]);
        if (!ok) result.SetLastError(channels[i].GetLastError());
    }
    ok = ok && result.Combine(&channels[0], &channels[1], &channels[2], channels.size() > 3 ? &channels[3] : nullptr,
                              choice.colour_space);
    // The channel pictures are not needed once combined; their memory is freed before the new
    // document is made.
    channels.clear();
    current.MeasureTime(1);
    current.UpdateStatusPanes();
    host.SetWaitCursor(false);
    if (!ok) {
        host.ShowMessage(result.GetLastError());
        return false;
    }
    // The number is used up only when a document is made.
    if (OpenInNewDocument(host, result, FormatText(kCombineTitle, current.App().m_next_image_number)))
        current.App().UseImageNumber();
    return true;
}

bool FourierTransform(CPictureDocument& current, const SFftChoice& choice) {
    if (!current.HasPicture() || current.IsBusy() || (!choice.real && !choice.imaginary)) return false;
    CDocumentHost& host = current.Host();
    const CPicture* real = choice.real ? SourcePicture(host, *choice.real) : nullptr;
    const CPicture* imaginary = choice.imaginary ? SourcePicture(host, *choice.imaginary) : nullptr;
    // A null picture is an error only where a document was chosen. After this at least one of the
    // two is set, which the choice of given below relies on.
    if ((choice.real && !real) || (choice.imaginary && !imaginary)) return false;

    host.SetWaitCursor(true);
    current.MeasureTime(0);
    // A missing input is a black picture of the other's size.
    const CPicture& given = real ? *real : *imaginary;
    // Index 0 is the real input and 1 the imaginary one. They are copies because the transform
    // writes its results over them.
    CPicture inputs[2];
    for (int i = 0; i < 2; ++i) {
        const CPicture* source = i == 0 ? real : imaginary;
        if (source) {
            inputs[i].Copy(*source, true, false, false);
        } else {
            inputs[i].Create(given.GetWidth(), given.GetHeight(), 8);
            inputs[i].SetGrayPalette();
        }
    }
    CPicture& realResult = inputs[0];
    CPicture& imaginaryResult = inputs[1];
    // The same two pictures are input and output, so after success inputs hold the results.
    const bool ok = realResult.FFT2(&realResult, &imaginaryResult, nullptr, nullptr, choice.direction, choice.force,
                                    choice.magnitude);
    if (ok) {
        // Both documents share one number. With magnitude set, the imaginary result is titled as
        // the phase and the real one as the magnitude.
        const int number = current.App().AdvanceImageNumber();
        const auto& titles = kFftTitles[choice.magnitude ? 1 : 0];
        OpenInNewDocument(host, imaginaryResult, FormatText(titles[0], number));
        OpenInNewDocument(host, realResult, FormatText(titles[1], number));
    }
    current.MeasureTime(1);
    current.UpdateStatusPanes();
    host.SetWaitCursor(false);
    // Read only after a failure, when nothing has been swapped out of realResult.
    if (!ok) host.ShowMessage(realResult.GetLastError());
    return ok;
}
