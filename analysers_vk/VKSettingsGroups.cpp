/*
 * Groups reads and writes of a VK device's settings into batches run by RunGroupPasses, which
 * calls the device's Yield after each failed request. Each group lists its requests as callbacks
 * over the IVKSettingsIo interface, and reports which ones succeeded where a caller needs that. It
 * also converts the fixed modem block to and from text in the CP1250 encoding.
 */
#include "analysers_vk/VKSettingsGroups.h"

#include "platform/Cp1250.h"

namespace analysers_vk {

bool RunGroupPasses(const std::vector<std::function<bool()>>& requests, const std::function<void()>& yield,
                    std::vector<bool>* succeeded)
{
    // Only the success flag of each callback is used; the other two arguments are ignored.
    return RunPasses(
        requests,
        [&yield](int, std::size_t, bool ok) {
            if (!ok && yield)
                yield();
        },
        succeeded);
}

QString ModemTextOf(const ModemBlock& block)
{
    // The last byte is left out of the text field, so a block of n bytes gives at most n - 1
    // characters.
    return platform::FromCp1250Field(block.data(), qsizetype(block.size()) - 1);
}

ModemBlock ModemBlockOf(const QString& text)
{
    ModemBlock block;
    // Writes at most size - 1 characters into the full block.
    platform::ToCp1250Field(block.data(), qsizetype(block.size()), qsizetype(block.size()) - 1, text);
    return block;
}

std::int64_t MemorySizeOf(const CVKStatus& status)
{
    // The ring's capacity in records, not the records it holds now: an empty
    // archive lasts as long as a full one.
    return std::int64_t(status.GetRecordSize()) * std::int64_t(status.GetCapacity());
}

bool ReadInstallationGroup(IVKSettingsIo& io, CVKConfig& config, QString& modem, CIden& iden)
{
    ModemBlock block{};
    bool blockRead = false;
    const bool ok = RunGroupPasses({[&] { return io.ReadConfig(config); },
                                    [&] { return blockRead = io.ReadModemBlock(block); },
                                    [&] { return io.ReadIdentification(iden); }},
                                   [&] { io.Yield(); });
    // The modem text changes only if the block itself was read, even when other requests failed.
    if (blockRead)
        modem = ModemTextOf(block);
    return ok;
}

bool WriteInstallationGroup(IVKSettingsIo& io, const CVKConfig& config, const QString& modem, bool& configWritten)
{
    const ModemBlock block = ModemBlockOf(modem);
    std::vector<bool> done;
    const bool ok = RunGroupPasses(
        {[&] { return io.WriteConfig(config); }, [&] { return io.WriteModemBlock(block); }}, [&] { io.Yield(); },
        &done);
    // Reports the config write separately from the overall result, which needs both requests to
    // succeed.
    configWritten = done[0];
    return ok;
}

bool ReadOutputsGroup(IVKSettingsIo& io, CVKOutputConfig& outputs, CIden& iden, bool idenKnown)
{
    std::vector<std::function<bool()>> requests;
    // The identification is read first only when the caller does not already have it.
    if (!idenKnown)
        requests.push_back([&] { return io.ReadIdentification(iden); });
    // CIden(iden) is copied when this request runs, not when the list is built.
    requests.push_back([&] { return io.ReadOutputConfig(outputs, CIden(iden)); });
    return RunGroupPasses(requests, [&] { io.Yield(); });
}

bool WriteOutputsGroup(IVKSettingsIo& io, const CVKOutputConfig& outputs)
{
    return RunGroupPasses({[&] { return io.WriteOutputConfig(outputs); }}, [&] { io.Yield(); });
}

bool ReadRecordingGroup(IVKSettingsIo& io, CVKStatus& status, CVKNoteBook& notebook, CIden* iden)
{
    std::vector<std::function<bool()>> requests{[&] { return io.ReadStatus(status); },
                                                [&] { return io.ReadNoteBook(notebook); }};
    // The identification is read only when the caller asks for it by passing a pointer.
    if (iden)
        requests.push_back([&io, iden] { return io.ReadIdentification(*iden); });
    return RunGroupPasses(requests, [&] { io.Yield(); });
}

bool WriteRecordingGroup(IVKSettingsIo& io, const CVKStatus& status, const CVKNoteBook& notebook,
                         bool& statusWritten, bool& clockSet)
{
    std::vector<bool> done;
    RunGroupPasses({[&] { return io.WriteStatus(status); }, [&] { return io.WriteNoteBook(notebook); },
                    [&] { return io.SetClock(); }},
                   [&] { io.Yield(); }, &done);
    // The clock result is reported but does not count toward the returned success, which needs
    // only the status and notebook writes.
    statusWritten = done[0];
    clockSet = done[2];
    return done[0] && done[1];
}

} // namespace analysers_vk
