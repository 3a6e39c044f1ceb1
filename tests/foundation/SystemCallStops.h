#pragma once
// Stops a child process at each of its system calls (seccomp user notification),
// so that a test sees every state that the child's action passes through.

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>

namespace FileTest {

// Gives each later system call of this process the action `matched` where it
// is `call`, else `others`; seccomp's result (with the flag to listen, the
// listener's descriptor), -1 where it refuses.
inline int filterSystemCalls(long call, unsigned matched, unsigned others, unsigned flags = 0)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, matched),
        BPF_STMT(BPF_RET | BPF_K, others),
    };
    sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return -1;
    return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, flags, &program));
}

// A one-byte message over a local socket that may carry a descriptor.
struct DescriptorMessage {
    char byte = 0;
    iovec part{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    DescriptorMessage()
    {
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
};

// Sends the descriptor, or (for -1) a message without one.
inline void sendDescriptor(int socket, int fd)
{
    DescriptorMessage sent;
    cmsghdr* header = CMSG_FIRSTHDR(&sent.message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof fd);
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    if (fd < 0)
        sent.message.msg_controllen = 0;
    (void)sendmsg(socket, &sent.message, 0);
}

inline int receiveDescriptor(int socket)
{
    DescriptorMessage received;
    cmsghdr* header = recvmsg(socket, &received.message, 0) == 1 ? CMSG_FIRSTHDR(&received.message) : nullptr;
    int fd = -1;
    if (header != nullptr && header->cmsg_type == SCM_RIGHTS)
        std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    return fd;
}

// Lets the child go on with each system call it stops at, after look() has run,
// until it has ended; its wait status, or -1 when it cannot be let go on.
inline int serveStops(int listener, pid_t child, std::function<void()> const& look)
{
    for (;;) {
        pollfd ready{listener, POLLIN, 0};
        int status = 0;
        if (poll(&ready, 1, 50) > 0 && (ready.revents & POLLIN) != 0) {
            seccomp_notif stop{};
            if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &stop) != 0)
                continue;
            look();
            seccomp_notif_resp goOn{};
            goOn.id = stop.id;
            goOn.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            if (ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &goOn) != 0 && errno != ENOENT)
                return -1;
        } else if (pid_t ended = waitpid(child, &status, WNOHANG); ended != 0) {
            return ended == child ? status : -1;
        }
    }
}

// Runs the action in a child process that stops before each of its system
// calls until look() has run in this one, so that look() sees every state the
// action passes through; watched tells whether the system could stop it so
// (else the action runs unwatched). The action's result, 98 when the child dies.
inline int runInChildStoppingAtEachSystemCall(std::function<int()> const& action, std::function<void()> const& look,
                                       bool& watched)
{
    int sockets[2];
    watched = false;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return 98;
    pid_t child = fork();
    if (child == 0) {
        int listener = filterSystemCalls(SYS_sendmsg, SECCOMP_RET_ALLOW, SECCOMP_RET_USER_NOTIF,
                                         SECCOMP_FILTER_FLAG_NEW_LISTENER);
        sendDescriptor(sockets[1], listener);
        _exit(action());
    }
    close(sockets[1]);
    int listener = receiveDescriptor(sockets[0]);
    close(sockets[0]);
    watched = listener >= 0;
    int status = 0;
    if (watched) {
        status = serveStops(listener, child, look);
        close(listener);
    } else {
        waitpid(child, &status, 0);
    }
    if (status == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return 98;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

} // namespace FileTest
