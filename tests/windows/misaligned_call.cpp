#include "misaligned_call.h"

#if !defined(__i386__)
#error "misaligned_call.cpp is for 32-bit x86"
#endif

// mellixMisalignedCall(fn, args, count, offset): copies `count` argument
// words below a stack pointer placed at `offset` modulo 16, calls fn and
// restores the stack. EAX and the x87 stack pass through untouched, so one
// body serves integer and float results under two names.
__asm__(".text\n"
        ".globl mellixMisalignedCall\n"
        ".globl mellixMisalignedCallFloat\n"
        "mellixMisalignedCall:\n"
        "mellixMisalignedCallFloat:\n"
        "    pushl %ebp\n"
        "    movl %esp, %ebp\n"
        "    pushl %esi\n"
        "    pushl %edi\n"
        "    movl 12(%ebp), %esi\n" // args
        "    movl 16(%ebp), %ecx\n" // count
        "    leal 0(,%ecx,4), %edi\n"
        "    movl %esp, %eax\n"
        "    subl %edi, %eax\n"
        "    subl $16, %eax\n"
        "    andl $-16, %eax\n"
        "    addl 20(%ebp), %eax\n" // offset
        "    movl %eax, %esp\n"
        "    testl %ecx, %ecx\n"
        "    jz 2f\n"
        "1:  movl -4(%esi,%ecx,4), %edx\n"
        "    movl %edx, -4(%esp,%ecx,4)\n"
        "    decl %ecx\n"
        "    jnz 1b\n"
        "2:  call *8(%ebp)\n"
        "    leal -8(%ebp), %esp\n"
        "    popl %edi\n"
        "    popl %esi\n"
        "    popl %ebp\n"
        "    ret\n");

extern "C" {
std::uint32_t mellixMisalignedCall(const void* fn, const std::uint32_t* args, std::uint32_t count,
                                   std::uint32_t offset) __asm__("mellixMisalignedCall");
float mellixMisalignedCallFloat(const void* fn, const std::uint32_t* args, std::uint32_t count,
                                std::uint32_t offset) __asm__("mellixMisalignedCallFloat");
}

namespace mellix::test {

std::uint32_t callMisaligned(const void* fn, std::initializer_list<std::uint32_t> args,
                             std::uint32_t offset) {
    return mellixMisalignedCall(fn, args.begin(), static_cast<std::uint32_t>(args.size()),
                                offset & 15u);
}

float callMisalignedFloat(const void* fn, std::initializer_list<std::uint32_t> args,
                          std::uint32_t offset) {
    return mellixMisalignedCallFloat(fn, args.begin(), static_cast<std::uint32_t>(args.size()),
                                     offset & 15u);
}

} // namespace mellix::test
