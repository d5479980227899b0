#pragma once
// How a screen connects a signal to one of its handlers. Qt requires that no exception leaves a slot, so
// the handler runs inside platform::reportErrors: an error it raises is shown as a message and the slot
// returns normally. The handler is a member function of the receiver or any callable; it takes the first
// arguments of the signal, or none. As with any connection, it ends when the sender or the receiver goes.
//
//     qtplatform::connectHandler(ui->btnSort, &QToolButton::clicked, this, &TMyScreen::btnSortClick);
//
// A signal tied straight to one of Qt's own slots (clearFocus, reject) keeps QObject::connect, and so does
// the wiring inside a control of its own parts and inside this platform layer.
#include "core/platform/Services.h"

#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>

namespace qtplatform {

namespace detail {

// Whether the handler can be called with these arguments: a member function on the receiver, anything
// else by itself.
template <class Handler, class Receiver, class... Args>
concept HandlerTakes = (std::is_member_function_pointer_v<Handler>
                            ? std::is_invocable_v<Handler&, Receiver*, Args...>
                            : std::is_invocable_v<Handler&, Args...>);

// The slot. Qt passes it as many of the signal's arguments as the handler takes.
template <class Receiver, class Handler> class ReportingSlot {
public:
    ReportingSlot(Receiver* receiver, Handler handler) : m_receiver(receiver), m_handler(std::move(handler))
    {
    }

    template <class... Args>
    requires HandlerTakes<Handler, Receiver, Args...>
    void operator()(Args&&... args)
    {
        platform::reportErrors([&] {
            if constexpr (std::is_member_function_pointer_v<Handler>)
                std::invoke(m_handler, m_receiver, std::forward<Args>(args)...);
            else
                std::invoke(m_handler, std::forward<Args>(args)...);
        });
    }

private:
    Receiver* m_receiver;
    Handler m_handler;
};

} // namespace detail

// Connects the sender's signal to the handler, which runs while the receiver lives; an exception of the
// handler is shown as a message and stays inside the slot.
template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, Receiver* receiver, Handler handler)
{
    return QObject::connect(sender, signal, receiver,
                            detail::ReportingSlot<Receiver, Handler>(receiver, std::move(handler)));
}

} // namespace qtplatform
