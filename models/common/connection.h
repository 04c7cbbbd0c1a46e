#pragma once

#include <cstddef>

#include "kernel/circular_buffer.h"

// A connection between two blocks is one single-item array shared by the
// producer's output port and the consumer's input port.  The model owns the
// array through a pointer member named after both ports.
namespace QuillonConnection {

// Items start at zero: in a transmitter schedule some blocks read a
// connection before its producer first writes it, and that value must be a
// defined number.
template <class T>
void Connect(T*& slot, QuillonModelBuilder::CircularBufferBase& producer,
             QuillonModelBuilder::CircularBufferBase& consumer) {
    slot = new T[1]();
    producer.SetBuffer(slot, 1, 1, 0);
    consumer.SetBuffer(slot, 1, 1, 0);
}

template <class T>
void Release(T*& slot) {
    delete[] slot;
    slot = nullptr;
}

// Port k of a fork's output bus or a multiplexer's input bus, or null while
// Setup has not sized the bus yet: a model destroyed before its Setup (after
// running out of memory in AMI_Init, say) still walks its connections to
// release them, and must not touch ports that do not exist.
template <class Bus>
QuillonModelBuilder::CircularBufferBase* BusPort(Bus& bus, size_t k) {
    return k < bus.GetSize() ? bus.Get(k) : nullptr;
}

inline QuillonModelBuilder::CircularBufferBase* AsPort(
    QuillonModelBuilder::CircularBufferBase& port) {
    return &port;
}
inline QuillonModelBuilder::CircularBufferBase* AsPort(
    QuillonModelBuilder::CircularBufferBase* port) {
    return port;
}

// Connect with either end given as a port or as a bus port that may be
// missing.  Returns false, and allocates nothing, when an end is missing: the
// network cannot run before Setup has sized its buses.
template <class T, class Producer, class Consumer>
bool ConnectPorts(T*& slot, Producer&& producer, Consumer&& consumer) {
    QuillonModelBuilder::CircularBufferBase* from = AsPort(producer);
    QuillonModelBuilder::CircularBufferBase* to = AsPort(consumer);
    if (from == nullptr || to == nullptr) return false;
    Connect(slot, *from, *to);
    return true;
}

}  // namespace QuillonConnection
