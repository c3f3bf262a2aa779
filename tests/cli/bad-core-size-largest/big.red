;name big
;assert CORESIZE == 1073741824
 dat -1, CORESIZE - 1
 mov #1073741823, $ -1073741823
 jmp -1
