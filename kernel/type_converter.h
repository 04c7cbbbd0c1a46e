#pragma once

#include <cmath>

#include "kernel/dfmodel.h"

namespace QuillonModelBuilder {

// Nearest integer, halves away from zero, saturated to the int range; NaN
// gives the lowest int.
template <class T>
int RoundToClosestInteger(T input);

template <>
inline int RoundToClosestInteger<double>(double input) {
    const double roundedInput = std::round(input);
    if (roundedInput > 2147483647.0) return 2147483647;
    if (roundedInput < -2147483648.0) return -2147483647 - 1;
    // NaN fails both comparisons above; converting it to int would be
    // undefined, so it is caught here.
    if (std::isnan(roundedInput)) return -2147483647 - 1;
    return static_cast<int>(roundedInput);
}

// Conversion policy of ScalarToScalar: round to the closest integer.
class TypeConverterRound {
  public:
    template <class T_INPUT, class T_OUTPUT>
    static void Assign(const T_INPUT& input, T_OUTPUT& output) {
        Round<T_OUTPUT>(input, output);
    }

    // Defined for int only.
    template <class T_OUTPUT>
    static void Round(double dInput, T_OUTPUT& output);
};

template <>
inline void TypeConverterRound::Round<int>(double dInput, int& output) {
    output = RoundToClosestInteger<double>(dInput);
}

template <class DFMODEL_CLASS>
class TypeConverterBase : public DFMODEL_CLASS {
  public:
    ~TypeConverterBase() override {}
};

template <class T_INPUT, class T_OUTPUT, class T_CONVERT, class DFMODEL_CLASS>
class TypeConverter : public TypeConverterBase<DFMODEL_CLASS> {
  public:
    T_INPUT input;
    T_OUTPUT output;

    ~TypeConverter() override {}
};

// Converts the current input item into the current output item with the
// policy T_CONVERT (the models use CircularBuffer<double> -> CircularBuffer<int>
// with TypeConverterRound).
template <class T_INPUT, class T_OUTPUT, class T_CONVERT, class DFMODEL_CLASS>
class ScalarToScalar : public TypeConverter<T_INPUT, T_OUTPUT, T_CONVERT, DFMODEL_CLASS> {
  public:
    ~ScalarToScalar() override {}

    bool Run() override {
        T_CONVERT::Assign(this->input[0], this->output[0]);
        return true;
    }
};

}  // namespace QuillonModelBuilder
