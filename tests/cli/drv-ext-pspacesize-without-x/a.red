;redcode-94
;assert PSPACESIZE == 500
        dat 0
