#pragma once

// The IBIS-AMI entry points, written once for every model library.  A
// library instantiates them with the traits class of its model and build
// (ami_traits.h) and exports them with C linkage (ami_exports.h).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "blocks/fir_kernel.h"
#include "kernel/circular_buffer.h"
#include "models/common/ami_container.h"
#include "models/common/ami_parameter.h"
#include "params/param_parser.h"

namespace QuillonAmi {

// Samples per bit as the simulator's arguments give them: bit_time /
// sample_interval plus one half, truncated.  A quotient with no finite int
// value gives 0, which only narrows the clock-time list to its first entry.
inline int SamplesPerBitFromArguments(double sample_interval, double bit_time) {
    const double q = 0.5 + bit_time / sample_interval;
    if (!(q > -2147483649.0 && q < 2147483648.0)) return 0;
    return static_cast<int>(q);
}

// How many clock-time entries may be handed out for a block of wave_size
// samples: a bit's worth per bit plus 101, never more than the block.
inline long ClockTimesLimit(long wave_size, int iSamplesPerBit) {
    if (iSamplesPerBit <= 0) return wave_size < 1 ? wave_size : 1;
    const double limit = std::floor(static_cast<double>(wave_size) / iSamplesPerBit) + 101;
    return limit > static_cast<double>(wave_size) ? wave_size : static_cast<long>(limit);
}

template <class Traits>
void AppendLifeCycleSentence(std::string& text, const char* operation) {
    text += Traits::kErrorPrefix;
    text += "Error occurred in ";
    text += Traits::kModelName;
    text += "::";
    text += operation;
    text += "(). ";
}

template <class Traits>
void ReadParameters(typename Traits::Model& model, QuillonModelBuilder::AMI::ParamParser& parser,
                    std::string& text) {
    for (const auto& p : Traits::kParameters) {
        std::string path = std::string(Traits::kModelName) + "." + p.name;
        bool found = false;
        if (p.asInt != nullptr) {
            found = parser.GetValue(model.*(p.asInt), path.c_str());
        } else if (p.asDouble != nullptr) {
            found = parser.GetValue(model.*(p.asDouble), path.c_str());
        } else {
            found = parser.GetValue(model.*(p.asText), path.c_str());
        }
        if (!found) {
            text += "The IBIS-AMI model, ";
            text += Traits::kModelName;
            text += ", is unable to initialize the parameter ";
            text += p.name;
            text += " from the AMI_Init arguments.  The model will use the default setting. ";
        }
    }
}

template <class Traits>
long Init(double sample_interval, double bit_time, const char* parameters, void** AMI_memory_handle,
          char** msg) {
    using Container = AMIContainer<typename Traits::Model>;
    if (AMI_memory_handle == nullptr) return 0;
    if (msg == nullptr) {
        *AMI_memory_handle = nullptr;
        return 0;
    }
    Container* c = nullptr;
    try {
        c = new Container(Traits::kBuild);
    } catch (const std::bad_alloc&) {
        *AMI_memory_handle = nullptr;
        return 0;
    }
    *AMI_memory_handle = c;

    auto& model = c->cQuillonModel;
    Traits::AfterContainerCreated(model);
    long result = 0;
    try {
        QuillonModelBuilder::AMI::ParamParser parser(parameters);
        c->iSamplesPerBit = SamplesPerBitFromArguments(sample_interval, bit_time);
        ReadParameters<Traits>(model, parser, c->sMessage);

        // The two port items belong to the entry points; AMI_Close frees them.
        Traits::InputPort(model).SetBuffer(new double[1](), 1, 1, 0);
        Traits::OutputPort(model).SetBuffer(new double[1](), 1, 1, 0);

        if (!model.Setup()) {
            AppendLifeCycleSentence<Traits>(c->sMessage, "Setup");
        } else if (!model.Initialize()) {
            AppendLifeCycleSentence<Traits>(c->sMessage, "Initialize");
        } else {
            result = 1;
        }
        c->bReady = result == 1;
        c->bBlockPath =
            QuillonModelBuilder::SelectedSimdLevel() != QuillonModelBuilder::SimdLevel::kPerSample;
        if (!c->sMessage.empty()) {
            c->sInitMessage = c->sMessage;
            *msg = &c->sInitMessage[0];
        }
    } catch (const std::bad_alloc&) {
        // Out of memory: the instance is handed out unready, AMI_GetWave
        // refuses it and AMI_Close releases it.
        c->bReady = false;
        result = 0;
    }
    return result;
}

// Hands out the clock times of a call: the models recover none, so the
// record is the end marker alone (its one entry), handed out when the limit
// allows an entry at all (not for an empty block).
template <class Container>
void HandOutClockTimes(Container& c, long wave_size, double* clock_times) {
    c.vClockTimes[0] = -1.0;
    if (ClockTimesLimit(wave_size, c.iSamplesPerBit) >= 1) clock_times[0] = c.vClockTimes[0];
}

template <class Traits>
long GetWave(double* wave, long wave_size, double* clock_times, void* AMI_memory) {
    using Container = AMIContainer<typename Traits::Model>;
    if (AMI_memory == nullptr || wave == nullptr || clock_times == nullptr || wave_size < 0) {
        return 0;
    }
    // No array of doubles can have more items than this; a larger size is
    // no wave, whatever the caller's pointer.
    if (static_cast<uint64_t>(wave_size) > static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(double)) {
        return 0;
    }
    Container* c = static_cast<Container*>(AMI_memory);
    // An instance whose AMI_Init failed runs nothing (its connections may
    // not exist) and fails the call, but like every other failing call it
    // still hands out the end marker, so a simulator that reads the list
    // anyway finds no stale value.
    if (!c->bReady) {
        HandOutClockTimes(*c, wave_size, clock_times);
        return 0;
    }

    auto& model = c->cQuillonModel;
    auto& in = Traits::InputPort(model);
    auto& out = Traits::OutputPort(model);
    long result = 1;
    // The model's block-wise path gives the bits of the loop below; it
    // declines (running nothing) whenever a firing of Run could fail, so the
    // loop keeps its failure behaviour: the first failing Run stops the
    // block, the rest of the wave stays as it was, and the sentence is added.
    // An instance set up at the per-sample level always takes the loop.
    if (!c->bBlockPath || !model.RunBlock(wave, static_cast<size_t>(wave_size))) {
        for (long i = 0; i < wave_size; ++i) {
            in[0] = wave[i];
            if (!model.Run()) {
                try {
                    AppendLifeCycleSentence<Traits>(c->sMessage, "Run");
                } catch (const std::bad_alloc&) {
                    // Out of memory: the call still fails, without its sentence.
                }
                result = 0;
                break;
            }
            wave[i] = out[0];
        }
    }
    HandOutClockTimes(*c, wave_size, clock_times);
    return result;
}

template <class Traits>
long Close(void* AMI_memory) {
    using Container = AMIContainer<typename Traits::Model>;
    if (AMI_memory == nullptr) return 0;
    Container* c = static_cast<Container*>(AMI_memory);
    auto& model = c->cQuillonModel;
    long result = 1;
    if (!model.Finalize()) {
        try {
            AppendLifeCycleSentence<Traits>(c->sMessage, "Finalize");
        } catch (const std::bad_alloc&) {
        }
        result = 0;
    }
    delete[] static_cast<double*>(Traits::InputPort(model).GetBufferMemory());
    delete[] static_cast<double*>(Traits::OutputPort(model).GetBufferMemory());
    Traits::InputPort(model).SetBuffer(nullptr, 0, 1, 0);
    Traits::OutputPort(model).SetBuffer(nullptr, 0, 1, 0);
    delete c;
    return result;
}

}  // namespace QuillonAmi
