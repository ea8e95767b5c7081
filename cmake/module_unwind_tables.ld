/* Kestrovan.asi keeps no unwind tables but the runtime's two markers (crtbegin's
   start of the list, crtend's end of it): the module raises no exceptions and is
   built without unwind tables, so the library code's tables would be read by
   nothing. The list stays well formed should another module's runtime register it. */
SECTIONS
{
  /DISCARD/ : { EXCLUDE_FILE(*crtbegin.o *crtend.o) *(.eh_frame*) }
}
INSERT BEFORE .eh_frame;
