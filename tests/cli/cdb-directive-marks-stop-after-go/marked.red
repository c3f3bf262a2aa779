;name Marked
;assert 1
;debug static
;break
 mov 0, 2
 jmp -1
