#include "app/cli/ConsoleView.h"

#include <algorithm>

#include "support/ResourceStrings.h"
#include "support/Text.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace rv {

ConsoleView::ConsoleView(std::FILE* out, std::FILE* err, bool skipBadFields)
    : out_(out), err_(err), skipBadFields_(skipBadFields), terminal_(::isatty(::fileno(out)) != 0),
      loadProgress_(terminal_)
{
}

void ConsoleView::endProgressLine()
{
    if (progressOpen_) {
        std::fputs("\r\x1b[K", out_);
        std::fflush(out_);
        progressOpen_ = false;
    }
}

std::size_t ConsoleView::columns() const
{
    winsize size{};
    return ::ioctl(::fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1u : 79u;
}

void ConsoleView::redraw(const std::string& text)
{
    // Cut to the terminal's width: a line that wrapped would not be redrawn in place.
    std::size_t columns = this->columns();
    std::string shown;
    for (const char c : text) {
        const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80; // a character, not its continuation
        if (starts && columns-- == 0)
            break;
        shown += c;
    }
    std::fprintf(out_, "\r%s\x1b[K", shown.c_str());
    std::fflush(out_);
    progressOpen_ = true;
}

void ConsoleView::Report(const RunEvent& event)
{
    if (onEvent)
        onEvent(event);
    const auto now = ProgressLine::Clock::now();
    if (std::holds_alternative<VersionStarted>(event)) {
        loadProgress_.Begin(now);
    } else if (const auto* started = std::get_if<FileStarted>(&event)) {
        loading_ = true;
        loadProgress_.FileStarted(started->firstLine);
    } else if (const auto* ended = std::get_if<FileEnded>(&event)) {
        loading_ = false;
        loadProgress_.FileEnded(ended->lines);
        endProgressLine();
    } else if (const auto* progress = std::get_if<LoadProgress>(&event)) {
        showLoadProgress(*progress);
    }
}

void ConsoleView::showLoadProgress(const LoadProgress& progress)
{
    // On a terminal the line is fitted to its width, so that the time left is never what is cut.
    const std::optional<std::string> text
        = loadProgress_.Take(progress, ProgressLine::Clock::now(), terminal_ ? columns() : std::string::npos);
    if (!text)
        return;
    if (terminal_) {
        redraw(*text);
    } else {
        std::fprintf(out_, "%s\n", text->c_str());
        std::fflush(out_);
    }
}

void ConsoleView::SetWindowCaption(const std::string& caption)
{
    if (caption == caption_)
        return; // the banner once, however often start-up sets it
    caption_ = caption;
    std::fprintf(out_, "%s\n", caption.c_str());
    std::fflush(out_);
}

void ConsoleView::ShowPage(Page page)
{
    if (page == Page::pgIntro || page == Page::pgDbConfig || page == Page::pgInfo || page == lastPage_)
        return; // the final page is printed at the end; the others need no user here
    lastPage_ = page;
    endProgressLine();
    std::fprintf(out_, "== %s\n", titles_[page].c_str());
    std::fflush(out_);
}

void ConsoleView::SetText(Control control, const std::string& text)
{
    if (texts_[control] == text)
        return;
    texts_[control] = text;
    // A control's first text is the page's own (the intro's line, a placeholder): the console says
    // only what the run writes there, never that text again.
    const auto [initial, first] = initialTexts_.try_emplace(control, text);
    if (first || initial->second == text)
        return;
    // The intro's line tells the console nothing but a large package's check as it goes.
    static constexpr Control shown[]
        = {Control::lblStepinfo,   Control::lblImportVers,  Control::lblImportCaption, Control::lblImportGroup,
           Control::lblImportInfo, Control::lblDBCheckInfo, Control::lblCurDataVers1};
    if (std::find(std::begin(shown), std::end(shown), control) == std::end(shown))
        return;
    endProgressLine();
    // Captions and file names come from the package: none may steer the terminal.
    if (control == Control::lblCurDataVers1)
        std::fprintf(out_, "%s: %s\n", str::CurDataVersion, EscapeControls(text).c_str());
    else
        std::fprintf(out_, "%s\n", EscapeControls(text).c_str());
    std::fflush(out_);
}

std::string ConsoleView::Text(Control control) const
{
    const auto it = texts_.find(control);
    return it == texts_.end() ? std::string() : it->second;
}

void ConsoleView::SetProgress(Control bar, int position)
{
    if ((bar != Control::SingleStep && bar != Control::DBStep) || (loading_ && bar == Control::SingleStep))
        return; // a data file's progress is the progress line's
    int& last = progress_[bar];
    if (position == last || position == 0) {
        last = position;
        tenthShown_[bar] = 0;
        return;
    }
    last = position;
    if (terminal_) {
        const int width = 40;
        const int filled = position * width / 100;
        redraw("[" + std::string(static_cast<std::size_t>(filled), '#')
               + std::string(static_cast<std::size_t>(width - filled), ' ') + "] " + std::to_string(position) + " %");
        return;
    }
    // Off a terminal a line per tenth of the way: a backup or a reconciliation of an hour leaves ten.
    int& shown = tenthShown_[bar];
    if (position / 10 <= shown)
        return;
    shown = position / 10;
    std::fprintf(out_, "%d%%\n", position);
    std::fflush(out_);
}

void ConsoleView::AddListLine(Control, const std::string& line)
{
    std::fprintf(out_, "%s\n", str::Format(str::ConsoleUpdate, EscapeControls(line)).c_str());
}

void ConsoleView::ProcessMessages()
{
    // A closed output (the reader of a pipe went away) ends the run as a signal does: nobody reads
    // what it would print, and a run that keeps going unseen is worse than one that stops cleanly.
    const bool outputLost = std::ferror(out_) != 0;
    if (onEnd && (outputLost || (endRequested && endRequested()))) {
        endProgressLine();
        onEnd();
    }
}

MsgResult ConsoleView::MessageBox(const std::string& message, MsgIcon icon, MsgButtons buttons)
{
    endProgressLine();
    const std::string text = EscapeControls(message, true);
    switch (buttons) {
    case MsgButtons::YesNo: // only the cancel question, which nothing here asks: a signal ends without it
        std::fprintf(out_, "%s %s\n", text.c_str(), str::ConsoleYes);
        return MsgResult::Yes;
    case MsgButtons::OkCancel:
        std::fprintf(
            err_, "%s\n",
            str::Format(str::ConsoleBadField, text, skipBadFields_ ? str::ConsoleSkipped : str::ConsoleAbort).c_str());
        return skipBadFields_ ? MsgResult::Ok : MsgResult::Cancel;
    case MsgButtons::Ok: break;
    }
    std::fprintf(err_, "%s\n",
                 str::Format(icon == MsgIcon::Warning ? str::WarningLine : str::ConsoleError, text).c_str());
    return MsgResult::Ok;
}

void ConsoleView::ShowDbError(int32_t code, const std::vector<std::string>& errorMessage,
                              const std::vector<std::string>& sqlMessage, const std::vector<std::string>& sql)
{
    endProgressLine();
    std::fprintf(err_, "%s\n", str::Format(str::ConsoleDbError, std::to_string(code)).c_str());
    for (const auto& line : errorMessage)
        std::fprintf(err_, "  %s\n", EscapeControls(line, true).c_str());
    for (const auto& line : sqlMessage)
        std::fprintf(err_, "  %s\n", EscapeControls(line, true).c_str());
    for (const auto& line : sql)
        std::fprintf(err_, "  SQL: %s\n", EscapeControls(line, true).c_str());
}

void ConsoleView::ShowWarning(const std::string& text)
{
    if (onEvent)
        onEvent(WarningEvent{text});
    endProgressLine();
    std::fprintf(err_, "%s\n", str::Format(str::WarningLine, EscapeControls(text, true)).c_str());
    std::fflush(err_);
}

void ConsoleView::PrintFinalPage(std::FILE* to, const std::string& title, const std::string& text,
                                 const std::vector<std::string>& timeLines)
{
    endProgressLine();
    std::fprintf(to, "== %s\n%s\n", title.c_str(), EscapeControls(text, true).c_str());
    for (const std::string& line : timeLines)
        std::fprintf(to, "%s\n", line.c_str());
    std::fflush(to);
}

} // namespace rv
