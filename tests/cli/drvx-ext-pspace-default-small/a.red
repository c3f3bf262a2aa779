;redcode-94
;assert PSPACESIZE == 5
        dat 0
