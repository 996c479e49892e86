#pragma once

#include "core/call_text.h"

// Implementation functions of the sequence building operations. Each takes the exported name
// under which the caller entered (empty when the setup import calls it), then the operation's
// own arguments, and returns 0 or a negative error code.
//
// The channel is looked up (and created on first use) before anything else is checked, so it
// exists afterwards even when the call fails. Loop counts are rounded half away from zero and
// must be at least 1; the channel's validation bounds them later. The array form applies
// element by element: the first element that fails ends the call with its error, and the
// elements before it stay on the channel.

int TAVRO_addSequenceImpl(const char* functionName, int channelId, const char* patternName,
                          double loopCount);
int TAVRO_addSequencesImpl(const char* functionName, int channelId, const char* const* patternNames,
                           const double* loopCounts, int size);

// The argument list of addSequences in call texts, "(<channelId>, \"<patternNames>\",
// <loopCounts>, <size>);"; the list variants show their own name lists in it.
void setAddSequencesArguments(tavro::CallText& call, int channelId, const void* patternNames,
                              const double* loopCounts, int size);
