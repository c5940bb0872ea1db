// tarnwell_daw_check: the analysis side of the DAW harness (run_daw_test.sh).
// Reads what the host rendered and saved and judges it; exit status 0 = passed,
// 1 = a check failed, 2 = bad usage or unreadable input.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/daw/PluginStateReader.h"
#include "tests/daw/RenderChecks.h"
#include "tests/daw/WavFile.h"

namespace
{
using tarnwell::daw::PluginStateReader;
using tarnwell::daw::RenderChecks;
using tarnwell::daw::WavFile;

/** The safety limiter's largest output, 0.70794576 + 0.59 x (0.89125097 - 0.70794576)
    = 0.8160958, rounded up to the next step of 1e-4 for float rounding. */
constexpr float limiterCeiling = 0.8161f;

/** A render is "silent" below -60 dBFS peak: far under any played note. */
constexpr float soundPeak = 1.0e-3f;

constexpr int exitPassed = 0;
constexpr int exitFailed = 1;
// Bad arguments, unreadable files and a failed write in join all end with 2, so the harness can
// tell a broken invocation from a failed check; state alone returns 1 when the session cannot be
// read.
constexpr int exitUsage = 2;

// Prints the command summary to stderr and returns the usage code, so handlers can end malformed
// input with `return usage();`.
int usage()
{
    std::fputs ("usage: tarnwell_daw_check COMMAND ...\n"
                "  join LEFT.wav RIGHT.wav OUT.wav       two mono files into one stereo float WAV\n"
                "  bounds WAV SECONDS                    2 channels, length, finite, under the limiter ceiling\n"
                "  sound WAV                             not silent (peak above -60 dBFS)\n"
                "  phrase WAV PHRASE                     silence before, sound and pitch of each note, quiet after\n"
                "  grid WAV BPM                          onsets on the 1/16 grid of BPM from sample 0\n"
                "  identical A.wav B.wav                 the same samples (within 1e-6)\n"
                "  differ A.wav B.wav                    some sample apart by more than -60 dBFS\n"
                "  state SESSION PROCESSOR ID=VALUE[~TOLERANCE] ...\n"
                "                                        plain values in the plug-in's own saved state\n"
                "PHRASE: start:length:note:velocity items in seconds, separated by commas\n",
                stderr);
    return exitUsage;
}

// On failure the reader's message goes to stderr and false is returned; callers then return
// exitUsage.
bool load (const std::string& path, WavFile& wav)
{
    std::string error;
    if (WavFile::read (path, wav, error))
        return true;
    std::fprintf (stderr, "error: %s\n", error.c_str());
    return false;
}

// Prints every report line indented, then the verdict under the given name, and maps the verdict
// to exit code 0 or 1.
int finish (const RenderChecks::Report& report, const char* what)
{
    for (const auto& line : report.lines)
        std::printf ("  %s\n", line.c_str());
    std::printf ("%s: %s\n", what, report.passed ? "passed" : "FAILED");
    return report.passed ? exitPassed : exitFailed;
}

int join (const std::vector<std::string>& args)
{
    WavFile left, right;
    // Loading short-circuits: with the wrong argument count nothing is read, and an unreadable
    // left file stops before the right one is tried.
    if (args.size() != 3 || ! load (args[0], left) || ! load (args[1], right))
        return exitUsage;
    // The two inputs are copied sample for sample into one file, so they must match in rate and
    // frame count; no resampling or padding is done.
    if (left.channels.size() != 1 || right.channels.size() != 1 || left.sampleRate != right.sampleRate
        || left.getNumFrames() != right.getNumFrames())
    {
        std::fprintf (stderr, "error: expected two mono files of the same rate and length\n");
        return exitUsage;
    }
    WavFile stereo;
    stereo.sampleRate = left.sampleRate;
    // Channel 0 is LEFT and channel 1 is RIGHT, in argument order.
    stereo.channels = { left.channels[0], right.channels[0] };
    std::string error;
    if (! stereo.writeFloat (args[2], error))
    {
        std::fprintf (stderr, "error: %s\n", error.c_str());
        return exitUsage;
    }
    std::printf ("wrote %s: 2 channels, %d frames at %.0f Hz\n", args[2].c_str(), stereo.getNumFrames(),
                 stereo.sampleRate);
    return exitPassed;
}

int bounds (const std::vector<std::string>& args)
{
    WavFile wav;
    if (args.size() != 2 || ! load (args[0], wav))
        return exitUsage;
    // SECONDS is parsed with atof, which yields 0 for text that is not a number; the render must
    // have exactly 2 channels and stay at or under limiterCeiling.
    return finish (RenderChecks::checkBounds (wav, 2, std::atof (args[1].c_str()), limiterCeiling), "bounds");
}

int sound (const std::vector<std::string>& args)
{
    WavFile wav;
    if (args.size() != 1 || ! load (args[0], wav))
        return exitUsage;
    RenderChecks::Report report;
    const auto peak = RenderChecks::peakOf (wav);
    report.note ("peak " + std::to_string (peak));
    // The negated form also treats a NaN peak as silent, since NaN compares false with everything.
    if (! (peak >= soundPeak))
        report.fail ("the render is silent (peak below -60 dBFS); is the engine producing sound?");
    return finish (report, "sound");
}

int phrase (const std::vector<std::string>& args)
{
    WavFile wav;
    std::vector<RenderChecks::PhraseNote> notes;
    std::string error;
    if (args.size() != 2 || ! load (args[0], wav))
        return exitUsage;
    if (! RenderChecks::parsePhrase (args[1], notes, error))
    {
        std::fprintf (stderr, "error: %s\n", error.c_str());
        return exitUsage;
    }
    return finish (RenderChecks::checkPhrase (wav, notes, RenderChecks::PhraseSettings()), "phrase");
}

int grid (const std::vector<std::string>& args)
{
    WavFile wav;
    if (args.size() != 2 || ! load (args[0], wav))
        return exitUsage;
    return finish (RenderChecks::checkGrid (wav, std::atof (args[1].c_str()), RenderChecks::GridSettings()), "grid");
}

int identical (const std::vector<std::string>& args)
{
    WavFile a, b;
    if (args.size() != 2 || ! load (args[0], a) || ! load (args[1], b))
        return exitUsage;
    // A tolerance of 1e-6 lets float rounding pass as the same render.
    return finish (RenderChecks::checkIdentical (a, b, 1.0e-6f), "identical");
}

int differ (const std::vector<std::string>& args)
{
    WavFile a, b;
    if (args.size() != 2 || ! load (args[0], a) || ! load (args[1], b))
        return exitUsage;
    // the same check, inverted: renders of different settings must not agree to -60 dBFS
    auto report = RenderChecks::checkIdentical (a, b, soundPeak);
    // The tolerance here is soundPeak, 1e-3 (-60 dBFS), not 1e-6, so tiny differences still count
    // as agreement; any lines checkIdentical wrote stay in the report and are printed whatever the
    // inverted verdict.
    report.passed = ! report.passed;
    if (! report.passed)
        report.lines.push_back ("FAIL: the renders agree within -60 dBFS; the settings changed nothing audible");
    return finish (report, "differ");
}

int state (const std::vector<std::string>& args)
{
    // At least one ID=VALUE expectation is needed after SESSION and PROCESSOR.
    if (args.size() < 3)
        return usage();
    std::map<std::string, double> values;
    std::string error;
    if (! PluginStateReader::readSession (args[0], args[1], values, error))
    {
        std::fprintf (stderr, "error: %s\n", error.c_str());
        // An unreadable session counts as a failed check, not as bad usage.
        return exitFailed;
    }

    RenderChecks::Report report;
    report.note (std::to_string (values.size()) + " parameters in the plug-in's saved state");
    for (std::size_t i = 2; i < args.size(); ++i)
    {
        // ID=VALUE or ID=VALUE~TOLERANCE; the default tolerance allows float rounding
        const auto& expectation = args[i];
        const auto eq = expectation.find ('=');
        if (eq == std::string::npos)
            return usage();
        // The search starts at '=', so a '~' inside the ID is never taken as the tolerance mark.
        const auto tilde = expectation.find ('~', eq);
        const auto id = expectation.substr (0, eq);
        // For "gain=0.5~0.01", eq is 4 and tilde is 8, so the value is substr(5, 3) = "0.5"; with
        // no tilde the length wraps to a huge count and substr takes the rest of the string.
        const auto expected = std::atof (expectation.substr (eq + 1, tilde - eq - 1).c_str());
        // Without '~' the tolerance is 1e-6; a tolerance that is not a number parses as 0 and
        // demands an exact match.
        const auto tolerance = tilde == std::string::npos ? 1.0e-6 : std::atof (expectation.substr (tilde + 1).c_str());

        const auto found = values.find (id);
        if (found == values.end())
        {
            // A missing ID fails the report, but the loop goes on so every expectation is reported
            // in one run.
            report.fail (id + ": not in the saved state");
            continue;
        }
        // snprintf truncates the line at 255 characters when an ID is very long.
        char line[256];
        std::snprintf (line, sizeof line, "%s = %.9g (expected %.9g +- %.3g)", id.c_str(), found->second, expected,
                       tolerance);
        // The bound is inclusive: with "gain=0.5~0.01", a saved 0.505 passes.
        if (std::abs (found->second - expected) <= tolerance)
            report.note (line);
        else
            report.fail (line);
    }
    return finish (report, "state");
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    // args holds only the words after the command, so each handler indexes its own operands from
    // 0.
    const std::vector<std::string> args (argv + 2, argv + argc);

    if (command == "join")
        return join (args);
    if (command == "bounds")
        return bounds (args);
    if (command == "sound")
        return sound (args);
    if (command == "phrase")
        return phrase (args);
    if (command == "grid")
        return grid (args);
    if (command == "identical")
        return identical (args);
    if (command == "differ")
        return differ (args);
    if (command == "state")
        return state (args);
    // An unknown command prints the summary and exits with 2.
    return usage();
}
