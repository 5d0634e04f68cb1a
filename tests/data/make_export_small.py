#!/usr/bin/env python3
"""Writes the small export folder used by the reader tests: Windows-1252 text,
CRLF line ends, quoted fields that span lines, doubled quotes, empty last
values and a Ctrl-Z after the last line. Run it from anywhere; it rewrites
export-small/ next to this script byte for byte."""
from pathlib import Path

FOLDER = Path(__file__).resolve().parent / "export-small"


def write(name, lines, tail=b""):
    data = "\r\n".join(lines).encode("cp1252") + b"\r\n" + tail
    (FOLDER / name).write_bytes(data)


write("GLB MEDECIN.txt", [
    "CODE MEDECIN;NOM;PRENOM;CODE SPECIALITE",
    '1;"Martin";"Hélène";12',
    '2;"Bérard";"François";',
    '3;"L\'Hôte";"Jean-Noël";7',
])

write("REF TYPE SITUATION.txt", [
    "CODE TYPE SITUATION;LIBELLE",
    '1;"Célibataire"',
    '2;"Marié(e)"',
    '3;"Veuf / veuve"',
])

write("GLB PATIENT.txt", [
    "CODE PATIENT;NOM;PRENOM;DATE NAISSANCE;ADRESSE;CODE POSTAL;VILLE;TEL DOMICILE;"
    "NUMERO SECURITE SOCIAL;CODE TYPE SITUATION",
    '1;"Dupont";"Jean";15/03/1950 00:00:00;"12, rue des Lilas',
    'Bâtiment B";75012;"Paris";01.23.45.67.89;1 50 03 75 012 345 67;2',
    '2;"Lefèvre";"Zoé";02/11/1983 00:00:00;"Résidence ""Les Érables""";69003;"Lyon";'
    '04 78 00 00 00;2831169003123 45;1',
    '3;"Œuvray";"Anaïs";;"";13001;"Marseille";;;',
    '4;"Nguyen";"Thi";29/02/2000 00:00:00;"Appt 3',
    '',
    'Escalier C; porte gauche";33000;"Bordeaux";+33 5 56 00 00 00;;3',
])

write("CON CONSULTATION.txt", [
    "CODETITRE;CODE PATIENT;CODE MEDECIN;DATE;DONNEES",
    '100;1;1;05/01/2003 10:30:00;"Toux sèche depuis 3 semaines.',
    'EFR : VEMS 85 %."',
    '101;2;2;25/12/2003 09:00:00;"Contrôle ; pas de dyspnée"',
    '102;4;1;12/06/2004 14:15:00;',
], tail=b"\x1a")
