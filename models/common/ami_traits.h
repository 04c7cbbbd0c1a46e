#pragma once

#include <type_traits>

// What the entry points need to know of one build of a model.  A model's
// traits class derives from AmiTraits<Model, kBuild> and adds its parameter
// table and its two ports:
//
//   template <const FooBuild& B>
//   struct FooAmi : AmiTraits<Foo, B> {
//       static constexpr AmiParameter<Foo> kParameters[] = {...};  // reading order
//       static CircularBuffer<double>& InputPort(Foo&);
//       static CircularBuffer<double>& OutputPort(Foo&);
//   };
//
// The build B is a constant object with static storage whose `name` is the
// model name: it names the parameter paths ("Foo.VOD") and stands in every
// sentence of the message text.  The model is constructed from B.

template <class ModelT, const auto& B>
struct AmiTraits {
    using Model = ModelT;
    using Build = std::remove_cv_t<std::remove_reference_t<decltype(B)>>;
    static constexpr const Build& kBuild = B;
    static constexpr const char* kModelName = B.name;
    // Put in front of the four life-cycle error sentences.
    static constexpr const char* kErrorPrefix = "";
    // Runs once the container (and with it the model) exists, before the
    // parameter string is parsed.
    static void AfterContainerCreated(Model&) {}
};
