#include "intercept/opcode_table.h"

namespace intercept::detail {
namespace {

constexpr OpcodeRow N{Operands::none};
constexpr OpcodeRow M{Operands::modrm};
constexpr OpcodeRow MIb{Operands::modrmIb};
constexpr OpcodeRow MIz{Operands::modrmIz};
constexpr OpcodeRow Ib{Operands::ib};
constexpr OpcodeRow Iw{Operands::iw};
constexpr OpcodeRow Iz{Operands::iz};
constexpr OpcodeRow P{Operands::prefix};
constexpr OpcodeRow E{Operands::escape};
constexpr OpcodeRow X{Operands::invalid};

constexpr OpcodeRow flow(OpcodeRow row, Flow f) {
  row.flow = f;
  return row;
}
constexpr OpcodeRow regs(OpcodeRow row, std::uint8_t memory, std::uint8_t registers) {
  row.memoryRegs = memory;
  row.registerRegs = registers;
  return row;
}
constexpr OpcodeRow memoryOnly(OpcodeRow row) {
  row.registerRegs = 0;
  return row;
}
constexpr OpcodeRow registerOnly(OpcodeRow row) {
  row.memoryRegs = 0;
  return row;
}
// A lock prefix is allowed on the memory forms of the listed reg values.
constexpr OpcodeRow lockable(OpcodeRow row, std::uint8_t lockRegs = 0xFF) {
  row.lockRegs = lockRegs;
  return row;
}
constexpr OpcodeRow simd(OpcodeRow row, std::uint8_t prefixes) {
  row.simd = prefixes;
  return row;
}

constexpr OpcodeRow Jcc8 = flow(Ib, Flow::conditionalShort);
constexpr OpcodeRow Jcc32 = flow(Iz, Flow::conditionalNear);
constexpr OpcodeRow L = lockable(M);      // ModRM; lock allowed with a memory destination
constexpr OpcodeRow F{Operands::x87};
constexpr OpcodeRow Stops = flow(N, Flow::returns);  // nothing after it runs by falling through

// SSE rows: ModRM, allowed only with the listed mandatory prefixes.
constexpr OpcodeRow S(std::uint8_t prefixes) { return simd(M, prefixes); }
constexpr OpcodeRow SIb(std::uint8_t prefixes) { return simd(MIb, prefixes); }
constexpr std::uint8_t kMmx = kNoPrefix | k66;  // MMX, and its SSE2 form with 66

}  // namespace

const OpcodeRow kOneByteMap[256] = {
    /* 00 */ L,    // add r/m8, r8
    /* 01 */ L,    // add r/m, r
    /* 02 */ M,    // add r8, r/m8
    /* 03 */ M,    // add r, r/m
    /* 04 */ Ib,   // add al, imm8
    /* 05 */ Iz,   // add eax, imm
    /* 06 */ N,    // push es
    /* 07 */ N,    // pop es
    /* 08 */ L,    // or r/m8, r8
    /* 09 */ L,    // or r/m, r
    /* 0A */ M,    // or r8, r/m8
    /* 0B */ M,    // or r, r/m
    /* 0C */ Ib,   // or al, imm8
    /* 0D */ Iz,   // or eax, imm
    /* 0E */ N,    // push cs
    /* 0F */ E,    // two-byte opcodes
    /* 10 */ L,    // adc r/m8, r8
    /* 11 */ L,    // adc r/m, r
    /* 12 */ M,    // adc r8, r/m8
    /* 13 */ M,    // adc r, r/m
    /* 14 */ Ib,   // adc al, imm8
    /* 15 */ Iz,   // adc eax, imm
    /* 16 */ N,    // push ss
    /* 17 */ N,    // pop ss
    /* 18 */ L,    // sbb r/m8, r8
    /* 19 */ L,    // sbb r/m, r
    /* 1A */ M,    // sbb r8, r/m8
    /* 1B */ M,    // sbb r, r/m
    /* 1C */ Ib,   // sbb al, imm8
    /* 1D */ Iz,   // sbb eax, imm
    /* 1E */ N,    // push ds
    /* 1F */ N,    // pop ds
    /* 20 */ L,    // and r/m8, r8
    /* 21 */ L,    // and r/m, r
    /* 22 */ M,    // and r8, r/m8
    /* 23 */ M,    // and r, r/m
    /* 24 */ Ib,   // and al, imm8
    /* 25 */ Iz,   // and eax, imm
    /* 26 */ P,    // es:
    /* 27 */ N,    // daa
    /* 28 */ L,    // sub r/m8, r8
    /* 29 */ L,    // sub r/m, r
    /* 2A */ M,    // sub r8, r/m8
    /* 2B */ M,    // sub r, r/m
    /* 2C */ Ib,   // sub al, imm8
    /* 2D */ Iz,   // sub eax, imm
    /* 2E */ P,    // cs: (a branch hint before jcc)
    /* 2F */ N,    // das
    /* 30 */ L,    // xor r/m8, r8
    /* 31 */ L,    // xor r/m, r
    /* 32 */ M,    // xor r8, r/m8
    /* 33 */ M,    // xor r, r/m
    /* 34 */ Ib,   // xor al, imm8
    /* 35 */ Iz,   // xor eax, imm
    /* 36 */ P,    // ss:
    /* 37 */ N,    // aaa
    /* 38 */ M,    // cmp r/m8, r8
    /* 39 */ M,    // cmp r/m, r
    /* 3A */ M,    // cmp r8, r/m8
    /* 3B */ M,    // cmp r, r/m
    /* 3C */ Ib,   // cmp al, imm8
    /* 3D */ Iz,   // cmp eax, imm
    /* 3E */ P,    // ds: (a branch hint before jcc)
    /* 3F */ N,    // aas
    /* 40 */ N,    // inc eax
    /* 41 */ N,    // inc ecx
    /* 42 */ N,    // inc edx
    /* 43 */ N,    // inc ebx
    /* 44 */ N,    // inc esp
    /* 45 */ N,    // inc ebp
    /* 46 */ N,    // inc esi
    /* 47 */ N,    // inc edi
    /* 48 */ N,    // dec eax
    /* 49 */ N,    // dec ecx
    /* 4A */ N,    // dec edx
    /* 4B */ N,    // dec ebx
    /* 4C */ N,    // dec esp
    /* 4D */ N,    // dec ebp
    /* 4E */ N,    // dec esi
    /* 4F */ N,    // dec edi
    /* 50 */ N,    // push eax
    /* 51 */ N,    // push ecx
    /* 52 */ N,    // push edx
    /* 53 */ N,    // push ebx
    /* 54 */ N,    // push esp
    /* 55 */ N,    // push ebp
    /* 56 */ N,    // push esi
    /* 57 */ N,    // push edi
    /* 58 */ N,    // pop eax
    /* 59 */ N,    // pop ecx
    /* 5A */ N,    // pop edx
    /* 5B */ N,    // pop ebx
    /* 5C */ N,    // pop esp
    /* 5D */ N,    // pop ebp
    /* 5E */ N,    // pop esi
    /* 5F */ N,    // pop edi
    /* 60 */ N,    // pushad
    /* 61 */ N,    // popad
    /* 62 */ memoryOnly(M),  // bound r, m (a register form is EVEX)
    /* 63 */ M,    // arpl r/m16, r16
    /* 64 */ P,    // fs:
    /* 65 */ P,    // gs:
    /* 66 */ P,    // operand size
    /* 67 */ P,    // address size
    /* 68 */ Iz,   // push imm
    /* 69 */ MIz,  // imul r, r/m, imm
    /* 6A */ Ib,   // push imm8
    /* 6B */ MIb,  // imul r, r/m, imm8
    /* 6C */ N,    // insb
    /* 6D */ N,    // insd
    /* 6E */ N,    // outsb
    /* 6F */ N,    // outsd
    /* 70 */ Jcc8,  // jo rel8
    /* 71 */ Jcc8,  // jno rel8
    /* 72 */ Jcc8,  // jb rel8
    /* 73 */ Jcc8,  // jae rel8
    /* 74 */ Jcc8,  // je rel8
    /* 75 */ Jcc8,  // jne rel8
    /* 76 */ Jcc8,  // jbe rel8
    /* 77 */ Jcc8,  // ja rel8
    /* 78 */ Jcc8,  // js rel8
    /* 79 */ Jcc8,  // jns rel8
    /* 7A */ Jcc8,  // jp rel8
    /* 7B */ Jcc8,  // jnp rel8
    /* 7C */ Jcc8,  // jl rel8
    /* 7D */ Jcc8,  // jge rel8
    /* 7E */ Jcc8,  // jle rel8
    /* 7F */ Jcc8,  // jg rel8
    /* 80 */ lockable(MIb, 0x7F),  // add/or/adc/sbb/and/sub/xor/cmp r/m8, imm8
    /* 81 */ lockable(MIz, 0x7F),  // the same on r/m, imm
    /* 82 */ lockable(MIb, 0x7F),  // the same as 80 (32-bit mode only)
    /* 83 */ lockable(MIb, 0x7F),  // the same on r/m, imm8 sign-extended
    /* 84 */ M,    // test r/m8, r8
    /* 85 */ M,    // test r/m, r
    /* 86 */ L,    // xchg r/m8, r8
    /* 87 */ L,    // xchg r/m, r
    /* 88 */ M,    // mov r/m8, r8
    /* 89 */ M,    // mov r/m, r
    /* 8A */ M,    // mov r8, r/m8
    /* 8B */ M,    // mov r, r/m
    /* 8C */ regs(M, 0x3F, 0x3F),  // mov r/m, sreg (es, cs, ss, ds, fs, gs)
    /* 8D */ memoryOnly(M),  // lea r, m
    /* 8E */ regs(M, 0x3F, 0x3F),  // mov sreg, r/m
    /* 8F */ regs(M, 0x01, 0x01),  // pop r/m (any other reg is XOP)
    /* 90 */ N,    // nop, and pause with F3
    /* 91 */ N,    // xchg ecx, eax
    /* 92 */ N,    // xchg edx, eax
    /* 93 */ N,    // xchg ebx, eax
    /* 94 */ N,    // xchg esp, eax
    /* 95 */ N,    // xchg ebp, eax
    /* 96 */ N,    // xchg esi, eax
    /* 97 */ N,    // xchg edi, eax
    /* 98 */ N,    // cwde
    /* 99 */ N,    // cdq
    /* 9A */ flow({Operands::farPointer}, Flow::callIndirect),  // call far ptr16:32
    /* 9B */ N,    // fwait
    /* 9C */ N,    // pushfd
    /* 9D */ N,    // popfd
    /* 9E */ N,    // sahf
    /* 9F */ N,    // lahf
    /* A0 */ {Operands::moffs},  // mov al, moffs8
    /* A1 */ {Operands::moffs},  // mov eax, moffs
    /* A2 */ {Operands::moffs},  // mov moffs8, al
    /* A3 */ {Operands::moffs},  // mov moffs, eax
    /* A4 */ N,    // movsb
    /* A5 */ N,    // movsd
    /* A6 */ N,    // cmpsb
    /* A7 */ N,    // cmpsd
    /* A8 */ Ib,   // test al, imm8
    /* A9 */ Iz,   // test eax, imm
    /* AA */ N,    // stosb
    /* AB */ N,    // stosd
    /* AC */ N,    // lodsb
    /* AD */ N,    // lodsd
    /* AE */ N,    // scasb
    /* AF */ N,    // scasd
    /* B0 */ Ib,   // mov al, imm8
    /* B1 */ Ib,   // mov cl, imm8
    /* B2 */ Ib,   // mov dl, imm8
    /* B3 */ Ib,   // mov bl, imm8
    /* B4 */ Ib,   // mov ah, imm8
    /* B5 */ Ib,   // mov ch, imm8
    /* B6 */ Ib,   // mov dh, imm8
    /* B7 */ Ib,   // mov bh, imm8
    /* B8 */ Iz,   // mov eax, imm
    /* B9 */ Iz,   // mov ecx, imm
    /* BA */ Iz,   // mov edx, imm
    /* BB */ Iz,   // mov ebx, imm
    /* BC */ Iz,   // mov esp, imm
    /* BD */ Iz,   // mov ebp, imm
    /* BE */ Iz,   // mov esi, imm
    /* BF */ Iz,   // mov edi, imm
    /* C0 */ MIb,  // rol/ror/rcl/rcr/shl/shr/sal/sar r/m8, imm8
    /* C1 */ MIb,  // the same on r/m, imm8
    /* C2 */ flow(Iw, Flow::returns),  // ret imm16
    /* C3 */ flow(N, Flow::returns),   // ret
    /* C4 */ memoryOnly(M),  // les r, m (a register form is VEX)
    /* C5 */ memoryOnly(M),  // lds r, m (a register form is VEX)
    /* C6 */ regs(MIb, 0x01, 0x01),  // mov r/m8, imm8 (not xabort)
    /* C7 */ regs(MIz, 0x01, 0x01),  // mov r/m, imm (not xbegin, a relative branch)
    /* C8 */ {Operands::iwIb},  // enter imm16, imm8
    /* C9 */ N,    // leave
    /* CA */ flow(Iw, Flow::returns),  // retf imm16
    /* CB */ flow(N, Flow::returns),   // retf
    /* CC */ Stops,  // int3
    /* CD */ Ib,   // int imm8
    /* CE */ N,    // into
    /* CF */ flow(N, Flow::returns),   // iretd
    /* D0 */ M,    // shift group r/m8, 1
    /* D1 */ M,    // shift group r/m, 1
    /* D2 */ M,    // shift group r/m8, cl
    /* D3 */ M,    // shift group r/m, cl
    /* D4 */ Ib,   // aam imm8
    /* D5 */ Ib,   // aad imm8
    /* D6 */ X,    // salc, undocumented
    /* D7 */ N,    // xlatb
    /* D8 */ F,    // x87: fadd/fmul/fcom/fcomp/fsub/fsubr/fdiv/fdivr
    /* D9 */ regs(F, 0xFD, 0xFF),    // x87: fld/fst/fldenv/fldcw/fnstenv/fnstcw, fxch, fchs ...
    /* DA */ F,    // x87: fiadd ... m32int, fcmov
    /* DB */ regs(F, 0xAF, 0xFF),    // x87: fild/fisttp/fist/fistp m32int, fld/fstp m80, fcmovn ...
    /* DC */ F,    // x87: the D8 group on m64
    /* DD */ regs(F, 0xDF, 0xFF),    // x87: fld/fisttp/fst/fstp m64, frstor, fnsave, fnstsw, ffree ...
    /* DE */ F,    // x87: fiadd ... m16int, faddp ...
    /* DF */ F,    // x87: fild/fist/fistp m16int, fbld, fbstp, fnstsw ax, fcomip ...
    /* E0 */ flow(Ib, Flow::loopShort),  // loopne rel8
    /* E1 */ flow(Ib, Flow::loopShort),  // loope rel8
    /* E2 */ flow(Ib, Flow::loopShort),  // loop rel8
    /* E3 */ flow(Ib, Flow::loopShort),  // jecxz rel8
    /* E4 */ Ib,   // in al, imm8
    /* E5 */ Ib,   // in eax, imm8
    /* E6 */ Ib,   // out imm8, al
    /* E7 */ Ib,   // out imm8, eax
    /* E8 */ flow(Iz, Flow::callNear),  // call rel32
    /* E9 */ flow(Iz, Flow::jumpNear),  // jmp rel32
    /* EA */ flow({Operands::farPointer}, Flow::jumpIndirect),  // jmp far ptr16:32
    /* EB */ flow(Ib, Flow::jumpShort),  // jmp rel8
    /* EC */ N,    // in al, dx
    /* ED */ N,    // in eax, dx
    /* EE */ N,    // out dx, al
    /* EF */ N,    // out dx, eax
    /* F0 */ P,    // lock
    /* F1 */ Stops,  // int1
    /* F2 */ P,    // repne
    /* F3 */ P,    // rep
    /* F4 */ Stops,  // hlt
    /* F5 */ N,    // cmc
    /* F6 */ lockable({Operands::group3}, 0x0C),  // test imm8/not/neg/mul/imul/div/idiv r/m8
    /* F7 */ lockable({Operands::group3}, 0x0C),  // test imm/not/neg/mul/imul/div/idiv r/m
    /* F8 */ N,    // clc
    /* F9 */ N,    // stc
    /* FA */ N,    // cli
    /* FB */ N,    // sti
    /* FC */ N,    // cld
    /* FD */ N,    // std
    /* FE */ lockable(regs(M, 0x03, 0x03), 0x03),  // inc/dec r/m8
    /* FF */ lockable(regs(M, 0x7F, 0x57), 0x03),  // inc/dec/call/call far/jmp/jmp far/push r/m
};

const OpcodeRow kTwoByteMap[256] = {
    /* 0F 00 */ regs(M, 0x3F, 0x3F),  // sldt/str/lldt/ltr/verr/verw
    /* 0F 01 */ regs(M, 0xDF, 0x00),  // sgdt/sidt/lgdt/lidt/smsw/lmsw/invlpg (not the system forms)
    /* 0F 02 */ M,    // lar r, r/m
    /* 0F 03 */ M,    // lsl r, r/m
    /* 0F 04 */ X,
    /* 0F 05 */ flow(N, Flow::jumpIndirect),  // syscall
    /* 0F 06 */ N,    // clts
    /* 0F 07 */ flow(N, Flow::jumpIndirect),  // sysret
    /* 0F 08 */ N,    // invd
    /* 0F 09 */ N,    // wbinvd
    /* 0F 0A */ X,
    /* 0F 0B */ Stops,  // ud2
    /* 0F 0C */ X,
    /* 0F 0D */ regs(M, 0x02, 0x00),  // prefetchw m8
    /* 0F 0E */ X,    // femms (3DNow!)
    /* 0F 0F */ X,    // 3DNow!
    /* 0F 10 */ S(kAnyPrefix),  // movups / movupd / movss / movsd xmm, xmm/m
    /* 0F 11 */ S(kAnyPrefix),  // movups / movupd / movss / movsd xmm/m, xmm
    /* 0F 12 */ S(kAnyPrefix),  // movlps, movhlps / movlpd / movsldup / movddup
    /* 0F 13 */ memoryOnly(S(kMmx)),  // movlps / movlpd m64, xmm
    /* 0F 14 */ S(kMmx),  // unpcklps / unpcklpd
    /* 0F 15 */ S(kMmx),  // unpckhps / unpckhpd
    /* 0F 16 */ S(kMmx | kF3),  // movhps, movlhps / movhpd / movshdup
    /* 0F 17 */ memoryOnly(S(kMmx)),  // movhps / movhpd m64, xmm
    /* 0F 18 */ regs(M, 0xFF, 0xF0),  // prefetchnta/t0/t1/t2, hint nops
    /* 0F 19 */ M,    // hint nop r/m
    /* 0F 1A */ memoryOnly(M),  // hint nop m (bndldx, bndcl ...)
    /* 0F 1B */ memoryOnly(M),  // hint nop m (bndstx, bndmk ...)
    /* 0F 1C */ memoryOnly(M),  // hint nop m
    /* 0F 1D */ memoryOnly(M),  // hint nop m
    /* 0F 1E */ memoryOnly(M),  // hint nop m (not endbr32)
    /* 0F 1F */ memoryOnly(M),  // nop m
    /* 0F 20 */ {Operands::controlRegister},  // mov r32, cr
    /* 0F 21 */ {Operands::controlRegister},  // mov r32, dr
    /* 0F 22 */ {Operands::controlRegister},  // mov cr, r32
    /* 0F 23 */ {Operands::controlRegister},  // mov dr, r32
    /* 0F 24 */ X,    // mov r32, tr (486 only)
    /* 0F 25 */ X,
    /* 0F 26 */ X,    // mov tr, r32 (486 only)
    /* 0F 27 */ X,
    /* 0F 28 */ S(kMmx),  // movaps / movapd xmm, xmm/m
    /* 0F 29 */ S(kMmx),  // movaps / movapd xmm/m, xmm
    /* 0F 2A */ S(kAnyPrefix),  // cvtpi2ps / cvtpi2pd / cvtsi2ss / cvtsi2sd
    /* 0F 2B */ memoryOnly(S(kMmx)),  // movntps / movntpd m, xmm
    /* 0F 2C */ S(kAnyPrefix),  // cvttps2pi / cvttpd2pi / cvttss2si / cvttsd2si
    /* 0F 2D */ S(kAnyPrefix),  // cvtps2pi / cvtpd2pi / cvtss2si / cvtsd2si
    /* 0F 2E */ S(kMmx),  // ucomiss / ucomisd
    /* 0F 2F */ S(kMmx),  // comiss / comisd
    /* 0F 30 */ N,    // wrmsr
    /* 0F 31 */ N,    // rdtsc
    /* 0F 32 */ N,    // rdmsr
    /* 0F 33 */ N,    // rdpmc
    /* 0F 34 */ flow(N, Flow::jumpIndirect),  // sysenter
    /* 0F 35 */ flow(N, Flow::jumpIndirect),  // sysexit
    /* 0F 36 */ X,
    /* 0F 37 */ N,    // getsec
    /* 0F 38 */ E,    // three-byte opcodes
    /* 0F 39 */ X,
    /* 0F 3A */ E,    // three-byte opcodes with an immediate
    /* 0F 3B */ X,
    /* 0F 3C */ X,
    /* 0F 3D */ X,
    /* 0F 3E */ X,
    /* 0F 3F */ X,
    /* 0F 40 */ M,    // cmovo
    /* 0F 41 */ M,    // cmovno
    /* 0F 42 */ M,    // cmovb
    /* 0F 43 */ M,    // cmovae
    /* 0F 44 */ M,    // cmove
    /* 0F 45 */ M,    // cmovne
    /* 0F 46 */ M,    // cmovbe
    /* 0F 47 */ M,    // cmova
    /* 0F 48 */ M,    // cmovs
    /* 0F 49 */ M,    // cmovns
    /* 0F 4A */ M,    // cmovp
    /* 0F 4B */ M,    // cmovnp
    /* 0F 4C */ M,    // cmovl
    /* 0F 4D */ M,    // cmovge
    /* 0F 4E */ M,    // cmovle
    /* 0F 4F */ M,    // cmovg
    /* 0F 50 */ registerOnly(S(kMmx)),  // movmskps / movmskpd r32, xmm
    /* 0F 51 */ S(kAnyPrefix),  // sqrtps / sqrtpd / sqrtss / sqrtsd
    /* 0F 52 */ S(kNoPrefix | kF3),  // rsqrtps / rsqrtss
    /* 0F 53 */ S(kNoPrefix | kF3),  // rcpps / rcpss
    /* 0F 54 */ S(kMmx),  // andps / andpd
    /* 0F 55 */ S(kMmx),  // andnps / andnpd
    /* 0F 56 */ S(kMmx),  // orps / orpd
    /* 0F 57 */ S(kMmx),  // xorps / xorpd
    /* 0F 58 */ S(kAnyPrefix),  // addps / addpd / addss / addsd
    /* 0F 59 */ S(kAnyPrefix),  // mulps / mulpd / mulss / mulsd
    /* 0F 5A */ S(kAnyPrefix),  // cvtps2pd / cvtpd2ps / cvtss2sd / cvtsd2ss
    /* 0F 5B */ S(kMmx | kF3),  // cvtdq2ps / cvtps2dq / cvttps2dq
    /* 0F 5C */ S(kAnyPrefix),  // subps / subpd / subss / subsd
    /* 0F 5D */ S(kAnyPrefix),  // minps / minpd / minss / minsd
    /* 0F 5E */ S(kAnyPrefix),  // divps / divpd / divss / divsd
    /* 0F 5F */ S(kAnyPrefix),  // maxps / maxpd / maxss / maxsd
    /* 0F 60 */ S(kMmx),  // punpcklbw
    /* 0F 61 */ S(kMmx),  // punpcklwd
    /* 0F 62 */ S(kMmx),  // punpckldq
    /* 0F 63 */ S(kMmx),  // packsswb
    /* 0F 64 */ S(kMmx),  // pcmpgtb
    /* 0F 65 */ S(kMmx),  // pcmpgtw
    /* 0F 66 */ S(kMmx),  // pcmpgtd
    /* 0F 67 */ S(kMmx),  // packuswb
    /* 0F 68 */ S(kMmx),  // punpckhbw
    /* 0F 69 */ S(kMmx),  // punpckhwd
    /* 0F 6A */ S(kMmx),  // punpckhdq
    /* 0F 6B */ S(kMmx),  // packssdw
    /* 0F 6C */ S(k66),   // punpcklqdq
    /* 0F 6D */ S(k66),   // punpckhqdq
    /* 0F 6E */ S(kMmx),  // movd mm/xmm, r/m32
    /* 0F 6F */ S(kMmx | kF3),  // movq / movdqa / movdqu
    /* 0F 70 */ SIb(kAnyPrefix),  // pshufw / pshufd / pshufhw / pshuflw
    /* 0F 71 */ regs(SIb(kMmx), 0, 0x54),  // psrlw/psraw/psllw imm8
    /* 0F 72 */ regs(SIb(kMmx), 0, 0x54),  // psrld/psrad/pslld imm8
    /* 0F 73 */ regs(SIb(kMmx), 0, 0x44),  // psrlq/psllq imm8 (not psrldq, pslldq)
    /* 0F 74 */ S(kMmx),  // pcmpeqb
    /* 0F 75 */ S(kMmx),  // pcmpeqw
    /* 0F 76 */ S(kMmx),  // pcmpeqd
    /* 0F 77 */ simd(N, kNoPrefix),  // emms
    /* 0F 78 */ S(kNoPrefix),  // vmread r/m32, r32 (not SSE4a extrq, insertq)
    /* 0F 79 */ S(kNoPrefix),  // vmwrite r32, r/m32
    /* 0F 7A */ X,
    /* 0F 7B */ X,
    /* 0F 7C */ S(k66 | kF2),  // haddpd / haddps
    /* 0F 7D */ S(k66 | kF2),  // hsubpd / hsubps
    /* 0F 7E */ S(kMmx | kF3),  // movd r/m32, mm/xmm / movq xmm, xmm/m64
    /* 0F 7F */ S(kMmx | kF3),  // movq / movdqa / movdqu r/m, reg
    /* 0F 80 */ Jcc32,  // jo rel32
    /* 0F 81 */ Jcc32,  // jno rel32
    /* 0F 82 */ Jcc32,  // jb rel32
    /* 0F 83 */ Jcc32,  // jae rel32
    /* 0F 84 */ Jcc32,  // je rel32
    /* 0F 85 */ Jcc32,  // jne rel32
    /* 0F 86 */ Jcc32,  // jbe rel32
    /* 0F 87 */ Jcc32,  // ja rel32
    /* 0F 88 */ Jcc32,  // js rel32
    /* 0F 89 */ Jcc32,  // jns rel32
    /* 0F 8A */ Jcc32,  // jp rel32
    /* 0F 8B */ Jcc32,  // jnp rel32
    /* 0F 8C */ Jcc32,  // jl rel32
    /* 0F 8D */ Jcc32,  // jge rel32
    /* 0F 8E */ Jcc32,  // jle rel32
    /* 0F 8F */ Jcc32,  // jg rel32
    /* 0F 90 */ M,    // seto r/m8
    /* 0F 91 */ M,    // setno
    /* 0F 92 */ M,    // setb
    /* 0F 93 */ M,    // setae
    /* 0F 94 */ M,    // sete
    /* 0F 95 */ M,    // setne
    /* 0F 96 */ M,    // setbe
    /* 0F 97 */ M,    // seta
    /* 0F 98 */ M,    // sets
    /* 0F 99 */ M,    // setns
    /* 0F 9A */ M,    // setp
    /* 0F 9B */ M,    // setnp
    /* 0F 9C */ M,    // setl
    /* 0F 9D */ M,    // setge
    /* 0F 9E */ M,    // setle
    /* 0F 9F */ M,    // setg
    /* 0F A0 */ N,    // push fs
    /* 0F A1 */ N,    // pop fs
    /* 0F A2 */ N,    // cpuid
    /* 0F A3 */ M,    // bt r/m, r
    /* 0F A4 */ MIb,  // shld r/m, r, imm8
    /* 0F A5 */ M,    // shld r/m, r, cl
    /* 0F A6 */ X,
    /* 0F A7 */ X,
    /* 0F A8 */ N,    // push gs
    /* 0F A9 */ N,    // pop gs
    /* 0F AA */ N,    // rsm
    /* 0F AB */ L,    // bts r/m, r
    /* 0F AC */ MIb,  // shrd r/m, r, imm8
    /* 0F AD */ M,    // shrd r/m, r, cl
    /* 0F AE */ regs(M, 0xFF, 0x00),  // fxsave/fxrstor/ldmxcsr/stmxcsr/xsave/xrstor/xsaveopt/clflush
    /* 0F AF */ M,    // imul r, r/m
    /* 0F B0 */ L,    // cmpxchg r/m8, r8
    /* 0F B1 */ L,    // cmpxchg r/m, r
    /* 0F B2 */ memoryOnly(M),  // lss r, m16:32
    /* 0F B3 */ L,    // btr r/m, r
    /* 0F B4 */ memoryOnly(M),  // lfs r, m16:32
    /* 0F B5 */ memoryOnly(M),  // lgs r, m16:32
    /* 0F B6 */ M,    // movzx r, r/m8
    /* 0F B7 */ M,    // movzx r, r/m16
    /* 0F B8 */ S(kF3),  // popcnt (jmpe without F3)
    /* 0F B9 */ X,    // ud1
    /* 0F BA */ lockable(regs(MIb, 0xF0, 0xF0), 0xE0),  // bt/bts/btr/btc r/m, imm8
    /* 0F BB */ L,    // btc r/m, r
    /* 0F BC */ M,    // bsf, tzcnt with F3
    /* 0F BD */ M,    // bsr, lzcnt with F3
    /* 0F BE */ M,    // movsx r, r/m8
    /* 0F BF */ M,    // movsx r, r/m16
    /* 0F C0 */ L,    // xadd r/m8, r8
    /* 0F C1 */ L,    // xadd r/m, r
    /* 0F C2 */ SIb(kAnyPrefix),  // cmpps / cmppd / cmpss / cmpsd
    /* 0F C3 */ memoryOnly(S(kNoPrefix)),  // movnti m32, r32
    /* 0F C4 */ SIb(kMmx),  // pinsrw
    /* 0F C5 */ registerOnly(SIb(kMmx)),  // pextrw r32, mm/xmm, imm8
    /* 0F C6 */ SIb(kMmx),  // shufps / shufpd
    /* 0F C7 */ lockable(regs(M, 0xFA, 0xC0), 0x02),  // cmpxchg8b, xrstors, xsavec, xsaves, vmptrld, vmptrst; rdrand, rdseed
    /* 0F C8 */ N,    // bswap eax
    /* 0F C9 */ N,    // bswap ecx
    /* 0F CA */ N,    // bswap edx
    /* 0F CB */ N,    // bswap ebx
    /* 0F CC */ N,    // bswap esp
    /* 0F CD */ N,    // bswap ebp
    /* 0F CE */ N,    // bswap esi
    /* 0F CF */ N,    // bswap edi
    /* 0F D0 */ S(k66 | kF2),  // addsubpd / addsubps
    /* 0F D1 */ S(kMmx),  // psrlw
    /* 0F D2 */ S(kMmx),  // psrld
    /* 0F D3 */ S(kMmx),  // psrlq
    /* 0F D4 */ S(kMmx),  // paddq
    /* 0F D5 */ S(kMmx),  // pmullw
    /* 0F D6 */ S(k66),  // movq xmm/m64, xmm (not movq2dq, movdq2q)
    /* 0F D7 */ registerOnly(S(kMmx)),  // pmovmskb r32, mm/xmm
    /* 0F D8 */ S(kMmx),  // psubusb
    /* 0F D9 */ S(kMmx),  // psubusw
    /* 0F DA */ S(kMmx),  // pminub
    /* 0F DB */ S(kMmx),  // pand
    /* 0F DC */ S(kMmx),  // paddusb
    /* 0F DD */ S(kMmx),  // paddusw
    /* 0F DE */ S(kMmx),  // pmaxub
    /* 0F DF */ S(kMmx),  // pandn
    /* 0F E0 */ S(kMmx),  // pavgb
    /* 0F E1 */ S(kMmx),  // psraw
    /* 0F E2 */ S(kMmx),  // psrad
    /* 0F E3 */ S(kMmx),  // pavgw
    /* 0F E4 */ S(kMmx),  // pmulhuw
    /* 0F E5 */ S(kMmx),  // pmulhw
    /* 0F E6 */ S(k66 | kF3 | kF2),  // cvttpd2dq / cvtdq2pd / cvtpd2dq
    /* 0F E7 */ memoryOnly(S(kMmx)),  // movntq / movntdq m, reg
    /* 0F E8 */ S(kMmx),  // psubsb
    /* 0F E9 */ S(kMmx),  // psubsw
    /* 0F EA */ S(kMmx),  // pminsw
    /* 0F EB */ S(kMmx),  // por
    /* 0F EC */ S(kMmx),  // paddsb
    /* 0F ED */ S(kMmx),  // paddsw
    /* 0F EE */ S(kMmx),  // pmaxsw
    /* 0F EF */ S(kMmx),  // pxor
    /* 0F F0 */ memoryOnly(S(kF2)),  // lddqu xmm, m128
    /* 0F F1 */ S(kMmx),  // psllw
    /* 0F F2 */ S(kMmx),  // pslld
    /* 0F F3 */ S(kMmx),  // psllq
    /* 0F F4 */ S(kMmx),  // pmuludq
    /* 0F F5 */ S(kMmx),  // pmaddwd
    /* 0F F6 */ S(kMmx),  // psadbw
    /* 0F F7 */ registerOnly(S(kMmx)),  // maskmovq / maskmovdqu
    /* 0F F8 */ S(kMmx),  // psubb
    /* 0F F9 */ S(kMmx),  // psubw
    /* 0F FA */ S(kMmx),  // psubd
    /* 0F FB */ S(kMmx),  // psubq
    /* 0F FC */ S(kMmx),  // paddb
    /* 0F FD */ S(kMmx),  // paddw
    /* 0F FE */ S(kMmx),  // paddd
    /* 0F FF */ X,    // ud0
};

const std::uint64_t kX87RegisterForms[8] = {
    /* D8 */ 0xFFFFFFFFFFFFFFFF,  // fadd fmul fcom fcomp fsub fsubr fdiv fdivr st, st(i)
    /* D9 */ 0xFFFF7F33FF01FFFF,  // fld fxch fnop fstp1; fchs fabs ftst fxam; fld1 ... fldz; f2xm1 ... fcos
    /* DA */ 0x00000200FFFFFFFF,  // fcmovb fcmove fcmovbe fcmovu; fucompp
    /* DB */ 0x00FFFF1FFFFFFFFF,  // fcmovnb ... fcmovnu; feni fdisi fnclex fninit fsetpm; fucomi fcomi
    /* DC */ 0xFFFFFFFFFFFFFFFF,  // fadd fmul fcom2 fcomp3 fsubr fsub fdivr fdiv st(i), st
    /* DD */ 0x0000FFFFFFFFFFFF,  // ffree fxch4 fst fstp fucom fucomp
    /* DE */ 0xFFFFFFFF02FFFFFF,  // faddp fmulp fcomp5; fcompp; fsubrp fsubp fdivrp fdivp
    /* DF */ 0x00FFFF01FFFFFFFF,  // ffreep fxch7 fstp8 fstp9; fnstsw ax; fucomip fcomip
};

namespace {

struct ThreeByteRow {
  std::uint8_t opcode;
  OpcodeRow row;
};

// 0F 38 xx: ModRM, no immediate.
constexpr ThreeByteRow k0F38[] = {
    {0x00, S(kMmx)},  // pshufb
    {0x01, S(kMmx)},  // phaddw
    {0x02, S(kMmx)},  // phaddd
    {0x03, S(kMmx)},  // phaddsw
    {0x04, S(kMmx)},  // pmaddubsw
    {0x05, S(kMmx)},  // phsubw
    {0x06, S(kMmx)},  // phsubd
    {0x07, S(kMmx)},  // phsubsw
    {0x08, S(kMmx)},  // psignb
    {0x09, S(kMmx)},  // psignw
    {0x0A, S(kMmx)},  // psignd
    {0x0B, S(kMmx)},  // pmulhrsw
    {0x10, S(k66)},   // pblendvb
    {0x14, S(k66)},   // blendvps
    {0x15, S(k66)},   // blendvpd
    {0x17, S(k66)},   // ptest
    {0x1C, S(kMmx)},  // pabsb
    {0x1D, S(kMmx)},  // pabsw
    {0x1E, S(kMmx)},  // pabsd
    {0x20, S(k66)},   // pmovsxbw
    {0x21, S(k66)},   // pmovsxbd
    {0x22, S(k66)},   // pmovsxbq
    {0x23, S(k66)},   // pmovsxwd
    {0x24, S(k66)},   // pmovsxwq
    {0x25, S(k66)},   // pmovsxdq
    {0x28, S(k66)},   // pmuldq
    {0x29, S(k66)},   // pcmpeqq
    {0x2A, memoryOnly(S(k66))},  // movntdqa
    {0x2B, S(k66)},   // packusdw
    {0x30, S(k66)},   // pmovzxbw
    {0x31, S(k66)},   // pmovzxbd
    {0x32, S(k66)},   // pmovzxbq
    {0x33, S(k66)},   // pmovzxwd
    {0x34, S(k66)},   // pmovzxwq
    {0x35, S(k66)},   // pmovzxdq
    {0x37, S(k66)},   // pcmpgtq
    {0x38, S(k66)},   // pminsb
    {0x39, S(k66)},   // pminsd
    {0x3A, S(k66)},   // pminuw
    {0x3B, S(k66)},   // pminud
    {0x3C, S(k66)},   // pmaxsb
    {0x3D, S(k66)},   // pmaxsd
    {0x3E, S(k66)},   // pmaxuw
    {0x3F, S(k66)},   // pmaxud
    {0x40, S(k66)},   // pmulld
    {0x41, S(k66)},   // phminposuw
    {0x80, memoryOnly(S(k66))},  // invept
    {0x81, memoryOnly(S(k66))},  // invvpid
    {0x82, memoryOnly(S(k66))},  // invpcid
    {0xC8, S(kNoPrefix)},  // sha1nexte
    {0xC9, S(kNoPrefix)},  // sha1msg1
    {0xCA, S(kNoPrefix)},  // sha1msg2
    {0xCB, S(kNoPrefix)},  // sha256rnds2
    {0xCC, S(kNoPrefix)},  // sha256msg1
    {0xCD, S(kNoPrefix)},  // sha256msg2
    {0xDB, S(k66)},   // aesimc
    {0xDC, S(k66)},   // aesenc
    {0xDD, S(k66)},   // aesenclast
    {0xDE, S(k66)},   // aesdec
    {0xDF, S(k66)},   // aesdeclast
    {0xF0, memoryOnly(S(kMmx | kF2))},  // movbe r, m / crc32 r32, m8
    {0xF1, memoryOnly(S(kMmx | kF2))},  // movbe m, r / crc32 r32, m
    {0xF6, S(k66 | kF3)},   // adcx / adox
};

// 0F 3A xx: ModRM and an 8-bit immediate.
constexpr ThreeByteRow k0F3A[] = {
    {0x08, SIb(k66)},   // roundps
    {0x09, SIb(k66)},   // roundpd
    {0x0A, SIb(k66)},   // roundss
    {0x0B, SIb(k66)},   // roundsd
    {0x0C, SIb(k66)},   // blendps
    {0x0D, SIb(k66)},   // blendpd
    {0x0E, SIb(k66)},   // pblendw
    {0x0F, SIb(kMmx)},  // palignr
    {0x14, SIb(k66)},   // pextrb
    {0x15, SIb(k66)},   // pextrw
    {0x16, SIb(k66)},   // pextrd
    {0x17, SIb(k66)},   // extractps
    {0x20, SIb(k66)},   // pinsrb
    {0x21, SIb(k66)},   // insertps
    {0x22, SIb(k66)},   // pinsrd
    {0x40, SIb(k66)},   // dpps
    {0x41, SIb(k66)},   // dppd
    {0x42, SIb(k66)},   // mpsadbw
    {0x44, SIb(k66)},   // pclmulqdq
    {0x60, SIb(k66)},   // pcmpestrm
    {0x61, SIb(k66)},   // pcmpestri
    {0x62, SIb(k66)},   // pcmpistrm
    {0x63, SIb(k66)},   // pcmpistri
    {0xCC, SIb(kNoPrefix)},  // sha1rnds4
    {0xDF, SIb(k66)},   // aeskeygenassist
};

template <std::size_t kCount>
const OpcodeRow* find(const ThreeByteRow (&rows)[kCount], std::uint8_t opcode) {
  for (const ThreeByteRow& row : rows) {
    if (row.opcode == opcode) return &row.row;
  }
  return nullptr;
}

}  // namespace

const OpcodeRow& threeByteRow(std::uint8_t escape, std::uint8_t opcode) {
  static constexpr OpcodeRow kUndefined = X;
  const OpcodeRow* row = escape == 0x38 ? find(k0F38, opcode) : find(k0F3A, opcode);
  return row != nullptr ? *row : kUndefined;
}

}  // namespace intercept::detail
