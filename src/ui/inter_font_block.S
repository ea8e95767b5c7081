/* The Inter font file, byte for byte, followed by two zero bytes: the block the
   overlay registers with the system. KV_INTER_FONT_FILE is its path (CMake). */
#if defined(_WIN32) && !defined(_WIN64)
#define KV_SYMBOL(name) _##name
	.section .rdata,"dr"
#else
#define KV_SYMBOL(name) name
	.section .rodata
#endif
	.globl KV_SYMBOL(kv_inter_font_block)
	.globl KV_SYMBOL(kv_inter_font_block_end)
	.balign 16
KV_SYMBOL(kv_inter_font_block):
	.incbin KV_INTER_FONT_FILE
	.byte 0, 0
KV_SYMBOL(kv_inter_font_block_end):
#if defined(__ELF__)
	.section .note.GNU-stack,"",@progbits
#endif
