#pragma once

namespace QuillonModelBuilder {
namespace AMI {
class ParamParser;
}
}  // namespace QuillonModelBuilder

// One row of a model's AMI parameter table: the parameter's name (the last
// part of its dotted path) and the model member that receives it.  Exactly
// one of the three member pointers is set; its type decides the lookup.
template <class Model>
struct AmiParameter {
    const char* name;
    int Model::*asInt;
    double Model::*asDouble;
    char* Model::*asText;
};

template <class Model>
constexpr AmiParameter<Model> AmiInt(const char* name, int Model::*member) {
    return {name, member, nullptr, nullptr};
}
template <class Model>
constexpr AmiParameter<Model> AmiDouble(const char* name, double Model::*member) {
    return {name, nullptr, member, nullptr};
}
template <class Model>
constexpr AmiParameter<Model> AmiText(const char* name, char* Model::*member) {
    return {name, nullptr, nullptr, member};
}
