// Our CF_DIB block as the Wayland selection, offered by a data source of our own so that another
// program's request for it is answered on threads of ours and never on the user-interface thread.
#pragma once

#include "platform/win32/global_memory.h"
#include "platform/win32/types.h"

#include <functional>
#include <memory>

class QtWaylandSelection {
public:
    // Null where the platform is not Wayland, or where Qt's connection, a seat or the compositor's
    // data devices cannot be had: Qt's own clipboard serves there. onTaken runs on the
    // user-interface thread once another program took the selection and nothing of ours reads the
    // block any more.
    static std::unique_ptr<QtWaylandSelection> Start(std::function<void()> onTaken);
    ~QtWaylandSelection();
    QtWaylandSelection(const QtWaylandSelection&) = delete;
    QtWaylandSelection& operator=(const QtWaylandSelection&) = delete;

    // Offers the block as image/bmp and image/png, as of the input event being handled; FALSE
    // where no data source could be made. The block is read until Withdraw, or until onTaken.
    BOOL Offer(HGLOBAL hDib);
    // Ends our offer; on return nothing of ours reads the block. A transfer of a PNG already made
    // goes on; one that still reads the block is cut short.
    void Withdraw();

private:
    class Connection;
    explicit QtWaylandSelection(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> m_connection;
};
