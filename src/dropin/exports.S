# Every export of Windows' and Wine's ddraw.dll. Each is a jump through its own slot, which
# first leads to the resolver: the resolver brings in the real DirectDraw (and texlift with
# it), puts the real routine's address in the slot and goes on there, with the game's
# arguments and return address untouched, so the game gets the real result. Later calls go
# straight through the slot.
#
#   export NAME, RESULT, BYTES: RESULT is what the call gives back, popping BYTES of
#   arguments, when the real DirectDraw has no such export.

	.macro export name, result, bytes
	.section .drectve
	.ascii " -export:\name"

	.data
	.balign 4
slot_\name:
	.long resolve_\name

	.section .rdata
name_\name:
	.asciz "\name"
	.balign 4
entry_\name:
	.long name_\name, slot_\name, missing_\name

	.text
	.globl _\name
_\name:
	jmp *slot_\name
resolve_\name:
	pushl $entry_\name
	jmp resolve
missing_\name:
	movl $\result, %eax
	ret $\bytes
	.endm

	.text
# The stack holds the entry, then the game's return address and arguments.
resolve:
	pushl %ecx
	pushl %edx
	pushl 8(%esp)
	call _dropinResolve
	addl $4, %esp
	popl %edx
	popl %ecx
	addl $4, %esp
	jmp *%eax

# E_NOTIMPL for the calls that give an HRESULT; DllCanUnloadNow says S_FALSE, stay loaded.
	export AcquireDDThreadLock, 0, 0
	export CompleteCreateSysmemSurface, 0x80004001, 4
	export D3DParseUnknownCommand, 0x80004001, 8
	export DDGetAttachedSurfaceLcl, 0x80004001, 12
	export DDHAL32_VidMemAlloc, 0, 16
	export DDHAL32_VidMemFree, 0, 12
	export DDInternalLock, 0x80004001, 8
	export DDInternalUnlock, 0x80004001, 4
	export DSoundHelp, 0x80004001, 12
	export DirectDrawCreate, 0x80004001, 12
	export DirectDrawCreateClipper, 0x80004001, 12
	export DirectDrawCreateEx, 0x80004001, 16
	export DirectDrawEnumerateA, 0x80004001, 8
	export DirectDrawEnumerateExA, 0x80004001, 12
	export DirectDrawEnumerateExW, 0x80004001, 12
	export DirectDrawEnumerateW, 0x80004001, 8
	export DllCanUnloadNow, 1, 0
	export DllGetClassObject, 0x80040111, 12
	export DllRegisterServer, 0x80004001, 0
	export DllUnregisterServer, 0x80004001, 0
	export GetDDSurfaceLocal, 0x80004001, 12
	export GetNextMipMap, 0, 4
	export GetOLEThunkData, 0, 4
	export GetSurfaceFromDC, 0x80004001, 12
	export HeapVidMemAllocAligned, 0, 20
	export InternalLock, 0x80004001, 8
	export InternalUnlock, 0x80004001, 4
	export LateAllocateSurfaceMem, 0x80004001, 16
	export RegisterSpecialCase, 0x80004001, 16
	export ReleaseDDThreadLock, 0, 0
	export SetAppCompatData, 0x80004001, 8
	export VidMemAlloc, 0, 12
	export VidMemAmountFree, 0, 4
	export VidMemFini, 0, 4
	export VidMemFree, 0, 8
	export VidMemInit, 0, 20
	export VidMemLargestFree, 0, 4
