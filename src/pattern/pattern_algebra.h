#pragma once

#include <string>

#include "core/string_stream.h"
#include "pattern/pattern.h"

namespace tavro {

// The pattern algebra: new waveforms built from stored patterns.
//
// Each operation builds its result, named newName, aside and returns it; the caller stores
// it (in place of a source of that name, or as a new pattern). When an operation fails,
// nothing is returned and the sources are unchanged.
//
// The events of the sources are carried over one by one, in list order, through
// Pattern::setEvent; the lines about events of one kind that come to overlap go to messages.
// Every time and voltage computed in seconds or volts goes back through the interface
// converters, so results lie on the 10 ns grid and whole µV, and rounding warnings name the
// operation ("TAVRO_createMergedPattern", "TAVRO_createMultipliedPattern",
// "TAVRO_MultipliedPattern" for the events of a multiplied pattern,
// "TAVRO_createOffsetPattern").
//
// Every operation first refuses a source without vectors with IllegalContextException
// "The number of vectots on pattern \"<name>\" = 0.".

// axis 9000: p2 follows p1 in time (p2's initial voltage plays no part, its events move later
// by p1's length). axis 9001: the voltages are added at every end time of either source; after
// the shorter source has ended, its last voltage is held. Any other axis: the range error for
// "axis". A sum of voltages beyond ±2147.483647 V is refused with the range error for
// "voltage", an event moved past the time range with the range error for "time".
Pattern createMergedPattern(const std::string& newName, const Pattern& p1, const Pattern& p2,
                            int axis, StringStream* messages);

// Scales durations and event times by |timeFactor| and voltages by voltageFactor; a negative
// time factor also runs the waveform backwards in time. A factor of 0 (or a time factor that
// is not a number) is refused with the strict lower-bound error for "|timeFactor|" or
// "|voltageFactor|".
Pattern createMultipliedPattern(const std::string& newName, const Pattern& source,
                                double timeFactor, double voltageFactor, StringStream* messages);

// Adds voltageOffset (V) to every voltage and shifts the waveform by timeOffset (s): a
// positive offset prepends a flat stretch at the new initial voltage, a negative one cuts the
// beginning off, dropping the events that start before the cut. A negative offset longer than
// the source is refused with IllegalContextException; a time offset that is not a number with
// the range error for "timeOffset".
Pattern createOffsetPattern(const std::string& newName, const Pattern& source, double timeOffset,
                            double voltageOffset, StringStream* messages);

}  // namespace tavro
