/*
 * Reads and writes the instrument's settings in groups through an IVKTSettingsIo. Each group is a
 * list of requests handed to RunPasses with a callback that sleeps after attempts. The modem text
 * travels as a fixed CP1250 block. Output limits for outputs of quantity 2 are converted with a
 * ratio: a read scales them up by it, and a write scales a copy back down.
 */
#include "analysers_vkt/VKTSettingsGroups.h"

#include "platform/Cp1250.h"

#include <cmath>

namespace analysers_vkt {

QString ModemTextOf(const ModemBlock& block)
{
    // The block's last byte is not read as text.
    return platform::FromCp1250Field(block.data(), qsizetype(block.size()) - 1);
}

ModemBlock ModemBlockOf(const QString& text)
{
    ModemBlock block;
    // At most size - 1 bytes take text, leaving the last byte of the block for the end.
    platform::ToCp1250Field(block.data(), qsizetype(block.size()), qsizetype(block.size()) - 1, text);
    return block;
}

// A return of 0 means the output's limit is not scaled. Function 3 uses the CT4 ratio and the
// others the main ratio.
double LimitRatio(const CVKTOutputConfig& outputs, int i, const CVKTConfig& config)
{
    if (outputs.GetQuantity(i) != 2)
        return 0.0;
    const double ratio = outputs.GetFunction(i) == 3 ? config.GetCt4Ratio() : config.GetRatio();
    // A zero or broken ratio would send an infinite limit.
    return std::isfinite(ratio) && ratio > 0.0 ? ratio : 1.0;
}

bool NeedsRatio(const CVKTOutputConfig& outputs)
{
    return outputs.GetQuantity(0) == 2 || outputs.GetQuantity(1) == 2;
}

namespace {

float PrimaryOf(float secondary, double ratio)
{
    return float(secondary * ratio);
}

} // namespace

// When a limit is scaled back, the held limit is sent as it is if it still maps to the same value.
// With ratio 200 and held 5, the shown value is 1000: left at 1000, 5 is sent; changed to 1200,
// 1200 / 200 = 6 is sent.
void ScaleLimits(CVKTOutputConfig& outputs, const CVKTConfig& config, bool toPrimary, const CVKTOutputConfig* held)
{
    for (int i = 0; i < 2; ++i) {
        const double ratio = LimitRatio(outputs, i, config);
        BOOL set = FALSE;
        float value = 0.0f;
        outputs.GetLimit(i, set, value);
        if (ratio == 0.0 || !set)
            continue;
        if (toPrimary) {
            outputs.SetLimit(i, TRUE, PrimaryOf(value, ratio));
            continue;
        }
        BOOL heldSet = FALSE;
        float heldValue = 0.0f;
        if (held)
            held->GetLimit(i, heldSet, heldValue);
        // The held output must use the same ratio too, or its value would come from a different
        // scale.
        const bool asHeld = heldSet && LimitRatio(*held, i, config) == ratio && PrimaryOf(heldValue, ratio) == value;
        outputs.SetLimit(i, TRUE, asHeld ? heldValue : float(value / ratio));
    }
}

bool ReadInstallationGroup(IVKTSettingsIo& io, CVKTConfig& config, QString& modem, CIden& iden)
{
    ModemBlock block{};
    bool blockRead = false;
    // blockRead records the block's own success, so the modem text is updated even when another
    // request fails.
    const bool ok = RunPasses({[&] { return io.ReadConfig(config); },
                               [&] { return blockRead = io.ReadModemBlock(block); },
                               [&] { return io.ReadIdentification(iden); }},
                              [&](int, std::size_t, bool done) {
                                  if (!done)
                                      io.Sleep(0);
                              });
    if (blockRead)
        modem = ModemTextOf(block);
    return ok;
}

bool WriteInstallationGroup(IVKTSettingsIo& io, const CVKTConfig& config, const QString& modem, bool& configWritten)
{
    const ModemBlock block = ModemBlockOf(modem);
    std::vector<bool> done;
    const bool ok = RunPasses({[&] { return io.WriteConfig(config); }, [&] { return io.WriteModemBlock(block); }},
                              [&](int pass, std::size_t i, bool ok) {
                                  // The instrument needs time to take a new configuration.
                                  if (ok && i == 0 && pass != 1)
                                      io.Sleep(500);
                                  else if (!ok)
                                      io.Sleep(0);
                              },
                              &done);
    // The config's own success is reported apart from the group's, so the caller knows whether it
    // reached the instrument even if the modem block failed.
    configWritten = done[0];
    return ok;
}

bool ReadOutputsGroup(IVKTSettingsIo& io, CVKTOutputConfig& outputs, CIden& iden, bool idenKnown,
                      CVKTOutputConfig* held)
{
    bool idenRead = idenKnown;
    bool outputsRead = false;
    CVKTConfig ratios;
    bool ratiosRead = false;
    std::vector<std::function<bool()>> requests;
    if (!idenKnown)
        requests.push_back([&] { return idenRead = io.ReadIdentification(iden); });
    requests.push_back([&] {
        // The outputs' reply depends on the identification.
        if (!idenRead)
            return false;
        return outputsRead = io.ReadOutputConfig(outputs);
    });
    // The ratios are read at most once, and only if an output needs them; this request fails until
    // the outputs are in.
    requests.push_back([&] {
        if (!outputsRead)
            return false;
        if (!NeedsRatio(outputs) || ratiosRead)
            return true;
        return ratiosRead = io.ReadConfig(ratios);
    });
    const bool ok = RunPasses(requests, [&](int pass, std::size_t, bool done) {
        if (!done)
            io.Sleep(pass == 1 ? 1 : 0);
    });
    // The held copy is taken before scaling, so it keeps the values as read, which ScaleLimits
    // compares against when writing.
    if (ok && held)
        *held = outputs;
    if (ok && ratiosRead)
        ScaleLimits(outputs, ratios, true);
    return ok;
}

bool WriteOutputsGroup(IVKTSettingsIo& io, const CVKTOutputConfig& outputs, const CVKTOutputConfig* held)
{
    // Only a copy is scaled, so the caller's values stay in primary units.
    CVKTOutputConfig secondary(outputs);
    if (NeedsRatio(outputs)) {
        CVKTConfig ratios;
        // If the ratios cannot be read, nothing is written, since the limits could not be
        // converted.
        if (!RunPasses({[&] { return io.ReadConfig(ratios); }}, [&](int, std::size_t, bool done) {
                if (!done)
                    io.Sleep(0);
            }))
            return false;
        ScaleLimits(secondary, ratios, false, held);
    }
    return RunPasses({[&] { return io.WriteOutputConfig(secondary); }}, [&](int pass, std::size_t, bool done) {
        if (!done)
            io.Sleep(pass == 1 ? 300 : 0);
    });
}

bool ReadRecordingGroup(IVKTSettingsIo& io, CVKTStatus& status, CVKTNoteBook& notebook)
{
    return RunPasses({[&] { return io.ReadStatus(status); }, [&] { return io.ReadNoteBook(notebook); }},
                     [&](int, std::size_t, bool done) {
                         if (!done)
                             io.Sleep(0);
                     });
}

bool WriteRecordingGroup(IVKTSettingsIo& io, const CVKTStatus& status, const CVKTNoteBook& notebook,
                         bool& statusWritten)
{
    std::vector<bool> done;
    // The result of RunPasses is not used; success is judged from the per-request flags instead.
    RunPasses({[&] { return io.WriteStatus(status); }, [&] { return io.WriteNoteBook(notebook); },
               [&] { return io.SetClock(); }},
              [&](int pass, std::size_t, bool ok) {
                  if (!ok && pass < 2)
                      io.Sleep(100);
              },
              &done);
    // statusWritten reports the status write alone, whatever happened to the note book and clock.
    statusWritten = done[0];
    // A clock left wrong is a failure too: the records would carry its time.
    return done[0] && done[1] && done[2];
}

} // namespace analysers_vkt
