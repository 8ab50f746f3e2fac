/*
 * Retries CPristroj reads and commands, pausing through entry.Clock() so every wait goes through
 * ILinkClock. RetryPasses handles a group of settings reads and repeats, in each of three passes,
 * only those that have not yet succeeded. RetryTries repeats a single operation up to three times.
 * RetryPrepareVKArchiveRead pairs switching VK archive control on with a status read, and switches
 * it off again when the read fails. ReadNoteBook and IdentifyInstrument retry the notebook and
 * identification reads in the same way.
 */
#include "link/Pristroj.h"

#include "model/Iden.h"
#include "model/VKNoteBook.h"
#include "model/VKTNoteBook.h"
#include "platform/Cp1250.h"

#include <array>
#include <functional>

namespace {

using Read = std::function<BOOL()>;

// Three passes over the reads; each pass repeats only the reads that have
// not succeeded yet, in the order of `order[pass]`. A failure pauses
// `pauses[pass]` ms.
template <std::size_t N>
BOOL RetryPasses(ILinkClock& clock, const std::array<Read, N>& reads, const std::array<std::array<int, N>, 3>& order,
                 const std::array<DWORD, 3>& pauses)
{
    // The done flags start false, so each read runs at most once per pass and at most three times
    // overall.
    std::array<bool, N> done{};
    for (int pass = 0; pass < 3; ++pass) {
        // An index missing from a pass's order is not tried in that pass.
        for (int index : order[std::size_t(pass)]) {
            if (done[std::size_t(index)])
                continue;
            done[std::size_t(index)] = reads[std::size_t(index)]() != 0;
            if (!done[std::size_t(index)])
                clock.Sleep(pauses[std::size_t(pass)]);
        }
    }
    // The result is TRUE only when every read has succeeded in some pass. After a FALSE, the
    // outputs of the reads that did succeed are still filled.
    for (bool d : done) {
        if (!d)
            return FALSE;
    }
    return TRUE;
}

// Up to three tries of `read` (success when it returns true), pausing
// `pauses[k]` ms after failed try k while a try remains.
BOOL RetryTries(ILinkClock& clock, const std::function<bool()>& read, const std::array<DWORD, 2>& pauses)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (read())
            return TRUE;
        // No pause follows the last try. With {100, 500} and every try failing, the sequence is:
        // fail, 100 ms, fail, 500 ms, fail, FALSE.
        if (attempt < 2)
            clock.Sleep(pauses[std::size_t(attempt)]);
    }
    return FALSE;
}

QString NoteText(const CVKTNoteBook::Text& text)
{
    qsizetype length = 0;
    // Length stops at the first zero byte, or at the array's end when there is none. Passing the
    // length lets unterminated text convert correctly.
    while (length < qsizetype(text.size()) && text[std::size_t(length)] != 0)
        ++length;
    return platform::FromCp1250(reinterpret_cast<const char*>(text.data()), length);
}

// The third pass reads identification before the notebook; the first two keep the order config,
// notebook, identification.
constexpr std::array<std::array<int, 3>, 3> kSettingsOrder{{{0, 1, 2}, {0, 1, 2}, {0, 2, 1}}};

} // namespace

BOOL RetryReadVKSettings(CPristroj& entry, CVKConfig& config, CVKNoteBook& notebook, CIden& iden)
{
    const std::array<Read, 3> reads{[&] { return entry.ReadVKConfig(config); },
                                    [&] { return entry.ReadVKNoteBook(notebook); },
                                    [&] { return entry.ReadIdentification(iden); }};
    // All VK pauses are zero, but Sleep(0) is still called after each failure.
    return RetryPasses(entry.Clock(), reads, kSettingsOrder, {0, 0, 0});
}

BOOL RetryReadVKTSettings(CPristroj& entry, CVKTConfig& config, CVKTNoteBook& notebook, CIden& iden)
{
    const std::array<Read, 3> reads{[&] { return entry.ReadVKTConfig(config); },
                                    [&] { return entry.ReadVKTNoteBook(notebook); },
                                    [&] { return entry.ReadIdentification(iden); }};
    return RetryPasses(entry.Clock(), reads, kSettingsOrder, {0, 300, 300});
}

BOOL RetryReadDuskarSettings(CPristroj& entry, CIden& iden, CDuskarConfig& config)
{
    const std::array<Read, 2> reads{[&] { return entry.ReadDuskarConfig(config); },
                                    [&] { return entry.ReadIdentification(iden); }};
    // Duskar keeps the same order in every pass.
    return RetryPasses(entry.Clock(), reads, {{{0, 1}, {0, 1}, {0, 1}}}, {0, 300, 300});
}

BOOL RetrySendVKArchiveControl(CPristroj& entry)
{
    // FALSE switches archive control off.
    return RetryTries(entry.Clock(), [&] { return entry.SendVKArchiveControl(FALSE) != 0; }, {0, 0});
}

BOOL RetrySyncVKClock(CPristroj& entry)
{
    // A return of -1 (no manager) or any other non-zero value is a failed try.
    return RetryTries(entry.Clock(), [&] { return entry.SyncVKClock() == 0; }, {100, 500});
}

BOOL RetrySyncVKTClock(CPristroj& entry)
{
    return RetryTries(entry.Clock(), [&] { return entry.SyncVKTClock() == 0; }, {100, 500});
}

BOOL RetryReadVKTStatus(CPristroj& entry, CVKTStatus& status)
{
    return RetryTries(entry.Clock(), [&] { return entry.ReadVKTStatus(status) != 0; }, {0, 500});
}

BOOL RetryPrepareVKArchiveRead(CPristroj& entry, CVKStatus& status)
{
    bool on = false;
    bool read = false;
    // Each attempt either sends archive control on or reads the status, and once control is on it
    // is not sent again. Worked case: the send fails, then the send succeeds but the read fails,
    // then the read succeeds; that uses all three attempts.
    for (int attempt = 0; attempt < 3 && !read; ++attempt) {
        if (!on) {
            on = entry.SendVKArchiveControl(TRUE) != 0;
            if (!on) {
                entry.Clock().Sleep(0);
                continue;
            }
        }
        read = entry.ReadVKStatus(status) != 0;
        if (!read)
            entry.Clock().Sleep(0);
    }
    // Left on, the instrument would stop recording for good.
    if (on && !read)
        RetrySendVKArchiveControl(entry);
    return read ? TRUE : FALSE;
}

BOOL CPristroj::ReadNoteBook(QString& text1, QString& text2)
{
    // These are the pauses after the first and second failed try.
    static constexpr DWORD kPauses[] = {200, 1000};
    const QString none = QStringLiteral("---");
    // Both texts are set to "---" first, so a failure or an unsupported type leaves that text.
    text1 = none;
    text2 = none;
    if (m_type != kVKT && m_type != kVK)
        return FALSE;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (m_type == kVKT) {
            // A fresh notebook is made for each attempt.
            CVKTNoteBook notebook;
            if (ReadVKTNoteBook(notebook)) {
                text1 = NoteText(notebook.GetText1());
                text2 = NoteText(notebook.GetText2());
                return TRUE;
            }
        } else {
            CVKNoteBook notebook;
            if (ReadVKNoteBook(notebook)) {
                // A VK notebook names only the recording.
                text2 = notebook.GetRecordName();
                return TRUE;
            }
        }
        if (attempt < 2)
            Clock().Sleep(kPauses[attempt]);
    }
    return FALSE;
}

BOOL CPristroj::IdentifyInstrument(CLinkManager* manager, CIden& iden, const QString& port, WORD address,
                                   const QString& number, QString& errorText, int& probe, bool* errorTold)
{
    // A probe that failed, and the plain reads after it, learn no address.
    probe = -1;
    if (!manager)
        return FALSE;
    // The temporary registration has its own id, not m_linkId. It is closed and unregistered
    // before return on every path that gets past the manager check.
    const DWORD id = manager->Register(port, address);
    BOOL result = FALSE;
    if (!manager->Open(id, port, address, number)) {
        errorText = manager->GetErrorText(id);
    } else {
        result = manager->ReadIdentificationProbe(id, iden, probe);
        // Plain reads run only after the probe fails, so there are at most four identification
        // reads.
        for (int attempt = 0; attempt < 3 && !result; ++attempt)
            result = manager->Request(id, &CLink::ReadIdentification, iden);
        if (!result)
            errorText = manager->GetErrorText(id);
    }
    // A modem's dial dialog has shown why its dial failed, or the user
    // cancelled the dial there.
    if (!result && errorTold)
        *errorTold = !errorText.isEmpty() && manager->GetUntoldErrorText(id).isEmpty();
    manager->Close(id);
    manager->Unregister(id);
    return result;
}
