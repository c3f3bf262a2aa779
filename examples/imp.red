;redcode-94
;name Imp
;author korvo examples
;strategy The smallest warrior: it copies itself one cell ahead and follows.
;assert CORESIZE >= 2
imp     mov.i   0, 1
        end     imp
