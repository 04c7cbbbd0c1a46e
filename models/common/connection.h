#pragma once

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

}  // namespace QuillonConnection
